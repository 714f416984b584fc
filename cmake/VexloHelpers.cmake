# Precompiled headers: the Qt and standard headers nearly every file includes, parsed once per
# target (once per test layer for the test programs) instead of once per file. A clean build on two
# cores spent most of its time parsing them.
set(VEXLO_PCH_CORE <QByteArray> <QCoreApplication> <QDateTime> <QHash> <QJsonArray> <QJsonDocument>
    <QJsonObject> <QList> <QLoggingCategory> <QMap> <QObject> <QPointer> <QString> <QStringList> <QTimer> <QUrl>
    <QVariant> <algorithm> <functional> <memory> <optional>)
set(VEXLO_PCH_NETWORK ${VEXLO_PCH_CORE} <QNetworkAccessManager> <QNetworkReply> <QNetworkRequest>)
set(VEXLO_PCH_UI ${VEXLO_PCH_NETWORK} <QApplication> <QColor> <QImage> <QLabel> <QLineEdit> <QMouseEvent>
    <QPainter> <QPixmap> <QPushButton> <QScrollArea> <QWidget>)

# kind: core (Qt Core only), network (+ Network), ui (+ Gui and Widgets); test adds QtTest.
function(vexlo_precompile target kind)
    cmake_parse_arguments(ARG "TEST" "" "" ${ARGN})
    if(kind STREQUAL "ui")
        set(headers ${VEXLO_PCH_UI})
    elseif(kind STREQUAL "network")
        set(headers ${VEXLO_PCH_NETWORK})
    else()
        set(headers ${VEXLO_PCH_CORE})
    endif()
    if(ARG_TEST)
        list(APPEND headers <QtTest> <QSignalSpy>)
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# Libraries collect every source file of their folders, so adding a class is adding its two files.
function(vexlo_glob_sources out)
    set(files)
    foreach(dir IN LISTS ARGN)
        file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h ${dir}/*.qrc)
        list(APPEND files ${found})
    endforeach()
    set(${out} ${files} PARENT_SCOPE)
endfunction()

# Every tests/<layer>/tst_*.cpp becomes one QtTest executable registered with ctest, labelled by layer.
# A test whose name contains "web", or that ENGINE_TESTS names, starts the web engine: it is labelled
# "web" too, and the sanitizer run leaves it out (the engine's own code trips the sanitizers).
function(vexlo_add_tests layer)
    cmake_parse_arguments(ARG "" "PCH" "LIBS;ENGINE_TESTS" ${ARGN})
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
    # One precompiled header for the layer, shared by its programs (they are built with one set of flags).
    set(pch_holder ${layer}_pch)
    set(pch_source ${CMAKE_CURRENT_BINARY_DIR}/${pch_holder}.cpp)
    file(CONFIGURE OUTPUT ${pch_source} CONTENT "// Holds the precompiled header of the ${layer} tests.\n")
    add_library(${pch_holder} OBJECT ${pch_source})
    set_target_properties(${pch_holder} PROPERTIES AUTOMOC OFF)
    target_link_libraries(${pch_holder} PRIVATE ${ARG_LIBS} vexlo_test_support Qt6::Test)
    # Test programs keep line tables only: enough for backtraces and sanitizer reports. With full
    # debug information, and eight compilers at once, a test file took half as long again to compile.
    target_compile_options(${pch_holder} PRIVATE -g1)
    vexlo_precompile(${pch_holder} ${ARG_PCH} TEST)
    foreach(src IN LISTS tests)
        get_filename_component(name ${src} NAME_WE)
        set(engine OFF)
        if(name MATCHES "web" OR name IN_LIST ARG_ENGINE_TESTS)
            set(engine ON)
        endif()
        # The sanitizer run leaves web tests out, so it does not build them either.
        if(VEXLO_SANITIZE AND engine)
            continue()
        endif()
        set(target ${layer}_${name})
        add_executable(${target} ${src})
        target_link_libraries(${target} PRIVATE ${ARG_LIBS} vexlo_test_support Qt6::Test)
        target_compile_options(${target} PRIVATE -g1) # as the header's holder: a reused header needs equal flags
        target_precompile_headers(${target} REUSE_FROM ${pch_holder})
        # A test's moc output is included by its own file: the generated collection is empty and
        # would only pay for loading the header.
        set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
                                    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        set_property(GLOBAL APPEND PROPERTY VEXLO_TEST_TARGETS ${target})
        add_test(NAME ${layer}/${name} COMMAND ${target})
        set(labels ${layer})
        if(engine)
            list(APPEND labels web)
        endif()
        set_tests_properties(${layer}/${name} PROPERTIES LABELS "${labels}" TIMEOUT 300
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QPA_FONTDIR=/usr/share/fonts/truetype/wqy;VEXLO_TEST=1")
    endforeach()
endfunction()

# A library of the sources in the given folders (relative to src/), linking LIBS publicly and
# PRIVATE_LIBS privately (their headers then stay out of every layer above).
# While a folder set is still empty the library is an interface library, so later layers link alike.
function(vexlo_library name)
    cmake_parse_arguments(ARG "" "PCH" "DIRS;LIBS;PRIVATE_LIBS" ${ARGN})
    set(dirs)
    foreach(d IN LISTS ARG_DIRS)
        list(APPEND dirs ${PROJECT_SOURCE_DIR}/src/${d})
    endforeach()
    vexlo_glob_sources(sources ${dirs})
    set(compiled ${sources})
    list(FILTER compiled INCLUDE REGEX "\\.(cpp|qrc)$")
    if(compiled)
        add_library(${name} STATIC ${sources})
        target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(${name} PUBLIC ${ARG_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
        if(ARG_PCH)
            vexlo_precompile(${name} ${ARG_PCH})
        endif()
        # A handful of files per compiler run: the templates they share are instantiated and
        # generated once per batch instead of once per file.
        set_target_properties(${name} PROPERTIES UNITY_BUILD ${VEXLO_UNITY} UNITY_BUILD_BATCH_SIZE 8)
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(${name} INTERFACE ${ARG_LIBS} ${ARG_PRIVATE_LIBS})
    endif()
    set_property(TARGET ${name} PROPERTY VEXLO_LINKED ${ARG_LIBS})
endfunction()

# Headers a layer must not reach, as stand-ins that stop the compile, in a folder searched before the
# real ones. Leaving a module out of the link is not enough: a qualified include (<QtWidgets/QWidget>)
# still finds the header through Qt's common folder, which every Qt library brings. QT_MODULES are
# Qt modules by name (Widgets); KEYCHAIN forbids <qt6keychain/...>.
function(vexlo_forbid_headers target)
    cmake_parse_arguments(ARG "KEYCHAIN" "" "QT_MODULES" ${ARGN})
    set(root ${PROJECT_BINARY_DIR}/forbidden-headers/${target})
    get_target_property(core_dirs Qt6::Core INTERFACE_INCLUDE_DIRECTORIES)
    list(FILTER core_dirs INCLUDE REGEX "/QtCore$")
    list(GET core_dirs 0 core_dir)
    get_filename_component(qt_headers ${core_dir} DIRECTORY)

    set(folders)
    foreach(module IN LISTS ARG_QT_MODULES)
        # A module that is not installed (no web engine) cannot be included anyway.
        if(IS_DIRECTORY ${qt_headers}/Qt${module})
            list(APPEND folders "Qt${module}|${qt_headers}/Qt${module}|unqualified")
        endif()
    endforeach()
    if(ARG_KEYCHAIN)
        get_target_property(keychain_dirs qt6keychain INTERFACE_INCLUDE_DIRECTORIES)
        foreach(dir IN LISTS keychain_dirs)
            if(IS_DIRECTORY ${dir}/qt6keychain)
                list(APPEND folders "qt6keychain|${dir}/qt6keychain|qualified")
            endif()
        endforeach()
    endif()

    foreach(entry IN LISTS folders)
        string(REPLACE "|" ";" entry "${entry}")
        list(GET entry 0 name)
        list(GET entry 1 real)
        list(GET entry 2 forms)
        file(GLOB headers LIST_DIRECTORIES false RELATIVE ${real} ${real}/*)
        foreach(header IN LISTS headers)
            set(text "#error \"${name}/${header} is not available to this layer\"\n")
            file(CONFIGURE OUTPUT ${root}/${name}/${header} CONTENT "${text}")
            # Class-named headers are also included bare once the module's own folder is on the path.
            if(forms STREQUAL "unqualified" AND NOT header STREQUAL name)
                file(CONFIGURE OUTPUT ${root}/${header} CONTENT "${text}")
            endif()
        endforeach()
    endforeach()
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} BEFORE PRIVATE ${root})
    endif()
    set_property(TARGET ${target} PROPERTY VEXLO_FORBIDDEN_HEADERS ${root})
endfunction()

# A ctest that compiles one include against a layer's flags (its links and forbidden headers) and
# expects it to compile or to be refused by vexlo_forbid_headers. Probes build on demand only.
function(vexlo_layer_probe layer header expect)
    string(MAKE_C_IDENTIFIER "${layer}_${header}" id)
    set(source ${CMAKE_CURRENT_BINARY_DIR}/probes/${id}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "#include <${header}>\n")
    add_library(probe_${id} OBJECT EXCLUDE_FROM_ALL ${source})
    get_target_property(libs ${layer} VEXLO_LINKED)
    target_link_libraries(probe_${id} PRIVATE ${libs})
    get_target_property(forbidden ${layer} VEXLO_FORBIDDEN_HEADERS)
    if(forbidden)
        target_include_directories(probe_${id} BEFORE PRIVATE ${forbidden})
    endif()
    set(test layers/${layer}/${header})
    add_test(NAME ${test} COMMAND ${CMAKE_COMMAND} --build ${PROJECT_BINARY_DIR} --target probe_${id})
    # Probes share the build tree's own records, so they run one at a time.
    set_tests_properties(${test} PROPERTIES LABELS layers RESOURCE_LOCK vexlo_build_tree)
    if(expect STREQUAL "refused")
        set_tests_properties(${test} PROPERTIES PASS_REGULAR_EXPRESSION "is not available to this layer")
    endif()
endfunction()

# The web engine's Chromium version, asked of the engine's library once at configure time.
function(vexlo_chromium_version out)
    if(NOT DEFINED CACHE{VEXLO_CHROMIUM_VERSION})
        try_run(run_result compile_result ${PROJECT_BINARY_DIR}/chromium-version
            SOURCES ${PROJECT_SOURCE_DIR}/cmake/chromium_version.cpp
            LINK_LIBRARIES Qt6::WebEngineCore
            CXX_STANDARD 20
            RUN_OUTPUT_VARIABLE version)
        if(NOT compile_result OR NOT run_result EQUAL 0 OR version STREQUAL "")
            message(FATAL_ERROR "could not read the web engine's Chromium version")
        endif()
        set(VEXLO_CHROMIUM_VERSION "${version}" CACHE INTERNAL "The web engine's Chromium version")
    endif()
    set(${out} "${VEXLO_CHROMIUM_VERSION}" PARENT_SCOPE)
endfunction()

# moc through cmake/moc-wrapper.sh.in, which leaves the compiler's own header folders out of its
# search path (see there): a quarter of the time for each of the hundred-odd moc runs.
function(vexlo_moc_wrapper)
    get_target_property(real_moc Qt6::moc IMPORTED_LOCATION)
    if(NOT real_moc)
        get_target_property(real_moc Qt6::moc IMPORTED_LOCATION_RELEASE)
    endif()
    set(cases)
    foreach(dir IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
        list(APPEND cases "'-I${dir}'")
    endforeach()
    list(JOIN cases "|" VEXLO_MOC_DROP_CASES)
    set(VEXLO_REAL_MOC ${real_moc})
    if(NOT real_moc OR NOT cases)
        return()
    endif()
    configure_file(${PROJECT_SOURCE_DIR}/cmake/moc-wrapper.sh.in ${PROJECT_BINARY_DIR}/vexlo-moc @ONLY
                   FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                                    WORLD_EXECUTE)
    set(VEXLO_MOC_WRAPPER ${PROJECT_BINARY_DIR}/vexlo-moc PARENT_SCOPE)
endfunction()

# Every target of this folder and below that runs moc uses the wrapper.
function(vexlo_use_moc_wrapper dir)
    if(NOT VEXLO_MOC_WRAPPER)
        return()
    endif()
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(automoc ${target} AUTOMOC)
        if(automoc)
            set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${VEXLO_MOC_WRAPPER})
        endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir IN LISTS subdirs)
        vexlo_use_moc_wrapper(${subdir})
    endforeach()
endfunction()
