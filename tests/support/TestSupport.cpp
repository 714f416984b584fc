#include "TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

#include <unistd.h>

namespace vexlo::test {

namespace {
constexpr int kPollMs = 5;
} // namespace

void isolateEnvironment() {
    // Lives for the whole process on purpose.
    static QTemporaryDir home;
    const QString root = home.path();
    QDir(root).mkpath(QStringLiteral("config"));
    QDir(root).mkpath(QStringLiteral("data"));
    QDir(root).mkpath(QStringLiteral("cache"));
    qputenv("HOME", root.toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (root + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CACHE_HOME", (root + QStringLiteral("/cache")).toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (::getuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Any test may make a web view, whose engine loads after the application object and needs the
    // shared context made with it.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Test processes share the run's one keyring: each keeps its own entries, which the apps it starts inherit.
    if (qEnvironmentVariableIsEmpty("VEXLO_KEYRING_SERVICE"))
        qputenv("VEXLO_KEYRING_SERVICE", QByteArray("vexlo-test-") + QByteArray::number(qint64(::getpid())));
}

bool waitUntil(const std::function<bool()>& predicate, int timeoutMs) {
    if (predicate())
        return true;
    QDeadlineTimer deadline(timeoutMs, Qt::PreciseTimer);
    // Wakes the blocking pass below when no event comes, so the deadline and state that no event
    // announces (set by another thread) are still seen.
    QTimer wake;
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(kPollMs);
    // A costly predicate (one that asks the sandbox over HTTPS) gets at least as much time between
    // checks as a check takes, so the work it waits for still gets the loop.
    QElapsedTimer sinceCheck;
    sinceCheck.start();
    qint64 lastCost = 0;
    while (!deadline.hasExpired()) {
        // Blocks until events come, handles them, and returns: no sleep between passes. Run from
        // here rather than from a nested QEventLoop, objects deleted later by the test's own calls
        // (a closed dialog) go as they do under qWaitFor.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (sinceCheck.elapsed() < lastCost)
            continue;
        QElapsedTimer cost;
        cost.start();
        const bool met = predicate();
        lastCost = cost.elapsed();
        sinceCheck.start();
        if (met)
            return true;
    }
    return predicate();
}

bool drainPostedEvents(int rounds) {
    for (int i = 0; i < rounds; ++i) {
        // Shared: a marker that arrives after a timed-out wait still has somewhere to write.
        auto arrived = std::make_shared<bool>(false);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [arrived] { *arrived = true; }, Qt::QueuedConnection);
        if (!waitUntil([arrived] { return *arrived; }))
            return false;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

namespace detail {

int tryLoop(const std::function<bool()>& predicate, int timeoutMs) {
    QElapsedTimer elapsed;
    elapsed.start();
    waitUntil(predicate, timeoutMs);
    return int(elapsed.elapsed());
}

} // namespace detail

qint64 peakResidentKb(bool reset) {
    if (reset) {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
    }
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

} // namespace vexlo::test
