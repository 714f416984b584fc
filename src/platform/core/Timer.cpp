/*
 * Runs a callback after an interval, either on a QTimer or, when Clock::current() is manual, by
 * handing its deadline to that clock. start() first stops any earlier run.
 */
#include "Timer.h"

#include "Clock.h"

#include <QTimer>

namespace vexlo::platform {

Timer::Timer(QObject* parent) : QObject(parent) {}

Timer::~Timer() {
    stop();
}

void Timer::start(qint64 intervalMs, bool repeats, std::function<void()> callback) {
    stop();
    m_callback = std::move(callback);
    m_interval = std::max<qint64>(0, intervalMs);
    m_repeats = repeats;
    m_active = true;
    Clock& clock = Clock::current();
    if (clock.isManual()) {
        // Under a manual clock no QTimer is made; the deadline is on the clock's own timeline.
        clock.schedule(this, clock.sinceBootMs() + m_interval);
        return;
    }
    if (!m_qtimer) {
        m_qtimer = new QTimer(this);
        connect(m_qtimer, &QTimer::timeout, this, &Timer::fire);
    }
    m_qtimer->setSingleShot(!repeats);
    // QTimer takes an int, so longer intervals are capped at INT_MAX ms.
    m_qtimer->start(int(std::min<qint64>(m_interval, INT_MAX)));
}

void Timer::stop() {
    if (!m_active)
        return;
    m_active = false;
    if (m_qtimer)
        m_qtimer->stop();
    Clock::current().unschedule(this);
}

void Timer::fire() {
    if (!m_active)
        return;
    if (m_repeats) {
        Clock& clock = Clock::current();
        if (clock.isManual())
            clock.schedule(this, clock.sinceBootMs() + std::max<qint64>(1, m_interval));
    } else {
        m_active = false;
    }
    // The callback may stop or delete this timer: keep a copy.
    auto callback = m_callback;
    if (callback)
        callback();
}

} // namespace vexlo::platform
