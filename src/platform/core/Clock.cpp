#include "Clock.h"

#include "Timer.h"

#include <vexlo/Settings.h>

#include <QDateTime>
#include <QFile>

#include <algorithm>

#include <time.h>

namespace vexlo::platform {
namespace {
SystemClock g_system;
Clock* g_clock = &g_system;

// Where the build allows test overrides: milliseconds a journey on a real display adds to the time
// since boot (the number in the file named by VEXLO_CLOCK_SHIFT_FILE), to be away ten minutes at once.
// Read afresh each time; only ever a step forward.
qint64 testShiftMs() {
    if constexpr (!settings::kAllowSandboxOverrides)
        return 0;
    const QString path = qEnvironmentVariable("VEXLO_CLOCK_SHIFT_FILE");
    if (path.isEmpty())
        return 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    bool ok = false;
    const qint64 shift = file.read(32).trimmed().toLongLong(&ok);
    return ok && shift > 0 ? shift : 0;
}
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
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000 + testShiftMs();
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
