#include "Lifecycle.h"

#include <QCoreApplication>

namespace vexlo::platform {

Lifecycle::Lifecycle(QObject* parent) : QObject(parent) {}

Lifecycle* Lifecycle::instance() {
    static Lifecycle* lifecycle = new Lifecycle(QCoreApplication::instance());
    return lifecycle;
}

QMetaObject::Connection Lifecycle::observe(Event event, const QObject* context, std::function<void()> callback) {
    Lifecycle* self = instance();
    auto run = [callback = std::move(callback)] {
        if (callback)
            callback();
    };
    switch (event) {
    case Event::WillResignActive:
        return connect(self, &Lifecycle::willResignActive, context, run);
    case Event::DidEnterBackground:
        return connect(self, &Lifecycle::didEnterBackground, context, run);
    case Event::WillEnterForeground:
        return connect(self, &Lifecycle::willEnterForeground, context, run);
    case Event::DidBecomeActive:
        return connect(self, &Lifecycle::didBecomeActive, context, run);
    }
    return {};
}

void Lifecycle::enterBackground() {
    Lifecycle* self = instance();
    if (self->m_background)
        return;
    self->m_background = true;
    emit self->willResignActive();
    emit self->didEnterBackground();
}

void Lifecycle::enterForeground() {
    Lifecycle* self = instance();
    if (!self->m_background)
        return;
    self->m_background = false;
    emit self->willEnterForeground();
    emit self->didBecomeActive();
}

} // namespace vexlo::platform
