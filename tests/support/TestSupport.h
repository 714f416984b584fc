#pragma once

#include <QString>

namespace vexlo::test {

// A fresh HOME, settings and data folders for this test process, so tests never touch the user's
// files nor each other's. Call before QApplication is made (see VEXLO_TEST_MAIN).
void isolateEnvironment();

} // namespace vexlo::test

// QTEST_MAIN with an isolated environment.
#define VEXLO_TEST_MAIN(TestObject)                                                                            \
    int main(int argc, char** argv) {                                                                          \
        vexlo::test::isolateEnvironment();                                                                     \
        QApplication app(argc, argv);                                                                          \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                               \
        TestObject tc;                                                                                         \
        QTEST_SET_MAIN_SOURCE_PATH                                                                             \
        return QTest::qExec(&tc, argc, argv);                                                                  \
    }

#define VEXLO_TEST_CORE_MAIN(TestObject)                                                                       \
    int main(int argc, char** argv) {                                                                          \
        vexlo::test::isolateEnvironment();                                                                     \
        QCoreApplication app(argc, argv);                                                                      \
        TestObject tc;                                                                                         \
        QTEST_SET_MAIN_SOURCE_PATH                                                                             \
        return QTest::qExec(&tc, argc, argv);                                                                  \
    }
