/*
 * Runs work later on the main thread's event loop: post queues it for the next turn, after waits a
 * delay on a Timer owned by the application. Either skips the work when a given context object has
 * died before it runs.
 */
#include "MainQueue.h"

#include "Timer.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

namespace vexlo::platform::MainQueue {

void post(std::function<void()> work, const QObject* context) {
    if (!work)
        return;
    QPointer<const QObject> guard(context);
    // Guard is null both without a context and after the context dies; this flag tells the two
    // apart, so work without a context always runs.
    const bool hasContext = context != nullptr;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [work = std::move(work), guard, hasContext] {
            if (hasContext && !guard)
                return;
            work();
        },
        Qt::QueuedConnection);
}

void after(qint64 delayMs, std::function<void()> work, const QObject* context) {
    if (!work)
        return;
    QPointer<const QObject> guard(context);
    const bool hasContext = context != nullptr;
    auto start = [delayMs, guard, hasContext](std::function<void()> work) {
        auto* timer = new Timer(QCoreApplication::instance());
        timer->start(delayMs, false, [timer, work = std::move(work), guard, hasContext] {
            // Deferred, since this runs inside the timer's own callback.
            timer->deleteLater();
            if (hasContext && !guard)
                return;
            work();
        });
    };
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object the work is dropped silently.
    if (!app)
        return;
    if (QThread::currentThread() == app->thread()) {
        start(std::move(work));
        return;
    }
    // A timer only fires in the thread that owns it: from a worker, the wait starts on the main thread.
    QMetaObject::invokeMethod(
        app, [start, work = std::move(work)]() mutable { start(std::move(work)); }, Qt::QueuedConnection);
}

} // namespace vexlo::platform::MainQueue
