#include "WebEngineStart.h"

#include "WebBridgeScheme.h"
#include "WebEngineModule.h"
#include "platform/core/AppConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLibrary>
#include <QList>
#include <QLoggingCategory>
#include <QPromise>
#include <QThreadPool>

#include <dlfcn.h>

#include <memory>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcWeb)

namespace vexlo::platform {
namespace {
bool g_started = false;
WebEngineModule* g_engine = nullptr;
// The engine's library being mapped on a worker thread (see loadLibrarySoon()).
std::optional<QFuture<void>> g_libraryLoad;

QList<std::function<void()>>& waiting() {
    static QList<std::function<void()>> tasks;
    return tasks;
}

// Beside the program as installed, else where this build put it.
QStringList libraryCandidates() {
    QStringList candidates;
    const QString appDir = QCoreApplication::applicationDirPath();
    candidates << QDir(appDir).filePath(QStringLiteral("../lib/vexlo/" VEXLO_WEB_ENGINE_FILE_NAME))
               << QDir(appDir).filePath(QStringLiteral(VEXLO_WEB_ENGINE_FILE_NAME));
#ifdef VEXLO_WEB_ENGINE_BUILD_PATH
    candidates << QStringLiteral(VEXLO_WEB_ENGINE_BUILD_PATH);
#endif
    return candidates;
}

WebEngineModule* loadEngine() {
    for (const QString& path : libraryCandidates()) {
        if (!QFileInfo::exists(path))
            continue;
        QLibrary library(path);
        // Its symbols stay its own; the application reaches it only through the entry.
        library.setLoadHints(QLibrary::PreventUnloadHint);
        if (!library.load()) {
            qCWarning(lcWeb) << "web engine library not loaded:" << library.errorString();
            continue;
        }
        using Entry = WebEngineModule* (*)();
        auto entry = reinterpret_cast<Entry>(library.resolve(VEXLO_WEB_ENGINE_ENTRY));
        if (entry)
            return entry();
        qCWarning(lcWeb) << "web engine library has no entry:" << path;
    }
    qCWarning(lcWeb) << "no web engine library found: pages cannot be shown";
    return nullptr;
}

} // namespace

bool WebEngineStart::hasStarted() {
    return g_started && g_engine;
}

void WebEngineStart::whenStarted(std::function<void()> task) {
    if (!task)
        return;
    if (hasStarted()) {
        task();
        return;
    }
    waiting().append(std::move(task));
}

void WebEngineStart::loadLibrarySoon() {
    if (g_started || g_libraryLoad)
        return;
    QString path;
    for (const QString& candidate : libraryCandidates()) {
        if (QFileInfo::exists(candidate)) {
            path = candidate;
            break;
        }
    }
    auto promise = std::make_shared<QPromise<void>>();
    g_libraryLoad = promise->future();
    promise->start();
    // Only maps the library and its dependencies, binding every symbol now. start() loads it again
    // on the main thread, as it always does, which is then only a look-up; what a failure means is
    // told there.
    QThreadPool::globalInstance()->start([promise, path = path.toLocal8Bit()] {
        if (!path.isEmpty())
            dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        promise->finish();
    });
}

void WebEngineStart::whenLibraryLoaded(QObject* context, std::function<void()> task) {
    if (!task || !context)
        return;
    if (!g_libraryLoad || g_libraryLoad->isFinished()) {
        task();
        return;
    }
    auto* watcher = new QFutureWatcher<void>(context);
    QObject::connect(watcher, &QFutureWatcher<void>::finished, context, [watcher, task = std::move(task)] {
        watcher->deleteLater();
        task();
    });
    watcher->setFuture(*g_libraryLoad);
}

void WebEngineStart::start() {
    if (g_started)
        return;
    g_started = true;
    g_engine = loadEngine();
    if (!g_engine)
        return;
    g_engine->start(WebBridgeScheme::name(), AppConfig::cookieDomain());
    // A task may add another; take them one at a time.
    while (!waiting().isEmpty())
        waiting().takeFirst()();
}

WebEngineModule* WebEngineStart::engine() {
    return g_engine;
}

} // namespace vexlo::platform
