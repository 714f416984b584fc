#include "MainQueue.h"

#include "Timer.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

namespace vexlo::platform::MainQueue {

void post(std::function<void()> work, const QObject* context) {
    if (!work)
        return;
    QPointer<const QObject> guard(context);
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
    auto* timer = new Timer(QCoreApplication::instance());
    timer->start(delayMs, false, [timer, work = std::move(work), guard, hasContext] {
        timer->deleteLater();
        if (hasContext && !guard)
            return;
        work();
    });
}

} // namespace vexlo::platform::MainQueue
