#include "Lifecycle.h"

#include "platform/core/SessionWatch.h"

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
    instance()->m_windowAway = true;
    instance()->update();
}

void Lifecycle::enterForeground() {
    instance()->m_windowAway = false;
    instance()->update();
}

void Lifecycle::setSessionAway(bool away) {
    instance()->m_sessionAway = away;
    instance()->update();
}

void Lifecycle::watchSession() {
    SessionWatch* watch = SessionWatch::instance();
    static bool connected = false;
    if (!connected) {
        connected = true;
        connect(watch, &SessionWatch::awayChanged, instance(), [](bool away) { setSessionAway(away); });
    }
    watch->start();
}

void Lifecycle::update() {
    const bool background = m_windowAway || m_sessionAway;
    if (background == m_background)
        return;
    m_background = background;
    if (background) {
        emit willResignActive();
        emit didEnterBackground();
    } else {
        emit willEnterForeground();
        emit didBecomeActive();
    }
}

} // namespace vexlo::platform
