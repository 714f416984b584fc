#pragma once

#include <QtGlobal>

#include <functional>

namespace vexlo::platform {

class Timer;

// Time as the program counts it. Real time by default; tests install a ManualClock and move it on
// by hand, and every Timer (carousels, the ticker, tips, delayed posts) then fires from that.
class Clock {
public:
    virtual ~Clock() = default;
    // The wall clock (milliseconds since the epoch): the user or the network may set it back or on.
    virtual qint64 nowMs() const = 0;
    // Milliseconds since boot, suspend included (CLOCK_BOOTTIME): never goes back and keeps counting
    // while the machine sleeps. Spans of time (how long the app was away) are measured with it.
    virtual qint64 sinceBootMs() const = 0;

    static Clock& current();
    // Not owned; nullptr restores the real clock. Install before any Timer starts.
    static void install(Clock* clock);

protected:
    friend class Timer;
    virtual bool isManual() const { return false; }
    virtual void schedule(Timer*, qint64) {}
    virtual void unschedule(Timer*) {}
};

class SystemClock final : public Clock {
public:
    qint64 nowMs() const override;
    qint64 sinceBootMs() const override;
};

class ManualClock final : public Clock {
public:
    qint64 nowMs() const override { return m_now + m_wallShift; }
    qint64 sinceBootMs() const override { return m_now; }
    // Moves time on, firing every timer that falls due on the way, in order.
    void advance(qint64 ms);
    // Sets the wall clock on (or back, for a negative shift), as a user changing the date does;
    // time since boot and the timers do not move.
    void shiftWallClock(qint64 ms) { m_wallShift += ms; }
    int pendingTimers() const;

protected:
    bool isManual() const override { return true; }
    void schedule(Timer* timer, qint64 dueMs) override;
    void unschedule(Timer* timer) override;

private:
    struct Entry {
        Timer* timer;
        qint64 due;
        quint64 order;
    };
    qint64 m_now = 1'000'000;
    qint64 m_wallShift = 0;
    quint64 m_order = 0;
    std::vector<Entry> m_entries;
};

} // namespace vexlo::platform
