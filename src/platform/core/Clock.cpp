#include "Clock.h"

#include "Timer.h"

#include <QDateTime>

#include <algorithm>

#include <time.h>

namespace vexlo::platform {
namespace {
SystemClock g_system;
Clock* g_clock = &g_system;
} // namespace

Clock& Clock::current() {
    return *g_clock;
}

void Clock::install(Clock* clock) {
    g_clock = clock ? clock : &g_system;
}

qint64 SystemClock::nowMs() const {
    return QDateTime::currentMSecsSinceEpoch();
}

qint64 SystemClock::sinceBootMs() const {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

void ManualClock::schedule(Timer* timer, qint64 dueMs) {
    unschedule(timer);
    m_entries.push_back({timer, dueMs, m_order++});
}

void ManualClock::unschedule(Timer* timer) {
    std::erase_if(m_entries, [timer](const Entry& e) { return e.timer == timer; });
}

int ManualClock::pendingTimers() const {
    return int(m_entries.size());
}

void ManualClock::advance(qint64 ms) {
    const qint64 end = m_now + ms;
    for (;;) {
        auto next = std::min_element(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (next == m_entries.end() || next->due > end)
            break;
        Timer* timer = next->timer;
        m_now = std::max(m_now, next->due);
        m_entries.erase(next);
        timer->fire();
    }
    m_now = end;
}

} // namespace vexlo::platform
