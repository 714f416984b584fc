/*
 * Checks Timer and MainQueue against a ManualClock that init installs through Clock::install and
 * cleanup removes, so clock-driven callbacks run only when the test calls advance(). The rows
 * cover repeating and single-shot timers, due order, stopping and destruction, delayed posts tied
 * to a context object, the boot clock versus the wall clock, and plain posts that run from the
 * event loop.
 */
#include "platform/core/Clock.h"
#include "platform/core/MainQueue.h"
#include "platform/core/Timer.h"
#include "support/TestSupport.h"

#include <QCoreApplication>

#include <QtTest>
#include <time.h>

using namespace vexlo::platform;

class ClockTest : public QObject {
    Q_OBJECT
private slots:
    void init() { Clock::install(&m_clock); }
    void cleanup() { Clock::install(nullptr); }

    void repeatingTimerFiresOnEachInterval() {
        Timer timer;
        int fired = 0;
        // The true argument makes the timer repeat every 5000 ms of clock time.
        timer.start(5000, true, [&] { ++fired; });
        m_clock.advance(4999);
        QCOMPARE(fired, 0);
        m_clock.advance(1);
        QCOMPARE(fired, 1);
        // Advancing 10000 ms from t=5000 passes the due times 10000 and 15000, so the count goes
        // from 1 to 3.
        m_clock.advance(10000);
        QCOMPARE(fired, 3);
        timer.stop();
        m_clock.advance(10000);
        QCOMPARE(fired, 3);
        // A stopped timer leaves nothing registered with the clock.
        QCOMPARE(m_clock.pendingTimers(), 0);
    }

    void timersFireInDueOrder() {
        Timer a, b;
        QStringList order;
        a.start(300, false, [&] { order << "a"; });
        b.start(100, false, [&] { order << "b"; });
        m_clock.advance(1000);
        // One advance past both due times runs them by due time, not by start order.
        QCOMPARE(order, QStringList({"b", "a"}));
        // A single-shot timer reports inactive once it has fired.
        QVERIFY(!a.isActive());
    }

    void timerStoppedFromItsOwnCallback() {
        Timer timer;
        int fired = 0;
        timer.start(10, true, [&] {
            ++fired;
            timer.stop();
        });
        // 100 ms spans ten intervals, but the stop() inside the callback ends it after the first.
        m_clock.advance(100);
        QCOMPARE(fired, 1);
    }

    void destroyedTimerNeverFires() {
        int fired = 0;
        {
            Timer timer;
            timer.start(10, false, [&] { ++fired; });
        }
        m_clock.advance(100);
        QCOMPARE(fired, 0);
    }

    void delayedPostFollowsTheClockAndItsContext() {
        int fired = 0;
        auto* context = new QObject;
        MainQueue::after(
            1000, [&] { ++fired; }, context);
        MainQueue::after(1000, [&] { fired += 10; });
        m_clock.advance(999);
        QCOMPARE(fired, 0);
        // Deleting the context before the due time drops its post; the post without a context
        // still runs, giving 10.
        delete context;
        m_clock.advance(1);
        QCOMPARE(fired, 10);
    }

    // Spans are measured on the clock that counts suspend and is never set back; a wall clock moved
    // by the user moves neither it nor the timers.
    void spansIgnoreTheWallClock() {
        timespec before{}, after{};
        clock_gettime(CLOCK_BOOTTIME, &before);
        // The SystemClock reading is bracketed by two CLOCK_BOOTTIME reads converted to
        // milliseconds, so it must come from that clock.
        const qint64 boot = SystemClock().sinceBootMs();
        clock_gettime(CLOCK_BOOTTIME, &after);
        QVERIFY(boot >= qint64(before.tv_sec) * 1000 + before.tv_nsec / 1'000'000);
        QVERIFY(boot <= qint64(after.tv_sec) * 1000 + after.tv_nsec / 1'000'000);

        Timer timer;
        int fired = 0;
        timer.start(1000, false, [&] { ++fired; });
        const qint64 since = m_clock.sinceBootMs();
        // Setting the wall clock back one hour must neither delay the timer nor change the
        // measured span of 1000 ms.
        m_clock.shiftWallClock(-3'600'000);
        m_clock.advance(999);
        QCOMPARE(fired, 0);
        m_clock.advance(1);
        QCOMPARE(fired, 1);
        QCOMPARE(m_clock.sinceBootMs() - since, 1000);
    }

    void postRunsLaterInOrder() {
        QStringList order;
        MainQueue::post([&] { order << "1"; });
        MainQueue::post([&] { order << "2"; });
        // post() never runs the function at once; QTRY_COMPARE spins the event loop until both
        // have run, in posting order.
        QVERIFY(order.isEmpty());
        QTRY_COMPARE(order, QStringList({"1", "2"}));
    }

private:
    // The one clock every test advances; init installs it and cleanup removes it.
    ManualClock m_clock;
};

VEXLO_TEST_CORE_MAIN(ClockTest)
#include "tst_clock.moc"
