#pragma once

#include <QString>
#include <QtTest/qtestcase.h>

#include <cstring>
#include <functional>

namespace vexlo::test {

// A fresh HOME, settings and data folders for this test process, so tests never touch the user's
// files nor each other's. Call before QApplication is made (see VEXLO_TEST_MAIN).
void isolateEnvironment();

// Handles events until `predicate` holds or `timeoutMs` has passed; true when it holds. The
// predicate is checked after every pass of events (a pass blocks until events come), so a wait ends
// as soon as the awaited event is handled. QTest::qWaitFor sleeps 10 ms between event passes, which
// turns every round trip of the web engine or the network thread into a 10 ms stall.
bool waitUntil(const std::function<bool()>& predicate, int timeoutMs = 5000);

// Handles every event posted to the main thread before this call (and whatever those post in turn
// up to `rounds` times): a marker goes through the same queue, and its arrival proves the earlier
// ones ran. Use it where a test shows that something did NOT happen after an action.
bool drainPostedEvents(int rounds = 3);

// The process's peak resident set in kB (VmHWM), after `reset` asked the kernel to start it over
// from the current figure where it lets us; -1 when it cannot be read.
qint64 peakResidentKb(bool reset = false);

// Whether peak memory figures are worth checking: under AddressSanitizer its shadow memory and
// quarantine make them meaningless, so only the normal build checks them.
#ifdef VEXLO_ADDRESS_SANITIZER
inline constexpr bool kPeakMemoryChecked = false;
#else
inline constexpr bool kPeakMemoryChecked = true;
#endif

namespace detail {
// The waiting behind QTRY_*: the milliseconds spent.
int tryLoop(const std::function<bool()>& predicate, int timeoutMs);
} // namespace detail

} // namespace vexlo::test

// QTRY_* of Qt 6.4 waits with QTest::qWait, which sleeps between event passes like qWaitFor. Every
// test includes this header, so its QTRY_* wait through waitUntil instead. The macro keeps Qt's
// contract: it declares qt_test_i, the time waited, for the timeout message.
#undef QTRY_LOOP_IMPL
#define QTRY_LOOP_IMPL(expr, timeoutValue, step)                                                                       \
    (void)(step);                                                                                                      \
    const int qt_test_i = vexlo::test::detail::tryLoop(                                                                \
        [&]() -> bool { return (expr) || (QTest::runningTest() && QTest::currentTestFailed()); }, timeoutValue);

namespace vexlo::test::detail {

using ChildMain = int (*)(int argc, char** argv);

// A test binary that its own tests start again as a child process, with a first argument
// "--child-...": that run is the child's.
inline bool runsChild(ChildMain child, int argc, char** argv) {
    return child && argc > 1 && std::strncmp(argv[1], "--child-", 8) == 0;
}

} // namespace vexlo::test::detail

#define VEXLO_DETAIL_TEST_MAIN(Application, TestObject, child, setUp)                                                  \
    int main(int argc, char** argv) {                                                                                  \
        if (vexlo::test::detail::runsChild(child, argc, argv))                                                         \
            return vexlo::test::detail::ChildMain(child)(argc, argv);                                                  \
        vexlo::test::isolateEnvironment();                                                                             \
        Application app(argc, argv);                                                                                   \
        setUp;                                                                                                         \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }

// QTEST_MAIN with an isolated environment; the _WITH_CHILD forms also run `childMain` when the binary
// is started as a child ("--child-..." first).
#define VEXLO_TEST_MAIN(TestObject)                                                                                    \
    VEXLO_DETAIL_TEST_MAIN(QApplication, TestObject, nullptr, app.setAttribute(Qt::AA_Use96Dpi, true))
#define VEXLO_TEST_MAIN_WITH_CHILD(TestObject, childMain)                                                              \
    VEXLO_DETAIL_TEST_MAIN(QApplication, TestObject, childMain, app.setAttribute(Qt::AA_Use96Dpi, true))
#define VEXLO_TEST_CORE_MAIN(TestObject) VEXLO_DETAIL_TEST_MAIN(QCoreApplication, TestObject, nullptr, (void)app)
#define VEXLO_TEST_CORE_MAIN_WITH_CHILD(TestObject, childMain)                                                         \
    VEXLO_DETAIL_TEST_MAIN(QCoreApplication, TestObject, childMain, (void)app)
