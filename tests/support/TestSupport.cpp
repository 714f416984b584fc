#include "TestSupport.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

#include <unistd.h>

namespace vexlo::test {

namespace {
// Catches what no event announces (state another thread sets); events themselves end a wait at once.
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
}

bool waitUntil(const std::function<bool()>& predicate, int timeoutMs) {
    if (predicate())
        return true;
    QDeadlineTimer deadline(timeoutMs, Qt::PreciseTimer);
    QEventLoop loop;
    bool met = false;
    bool checking = false;
    // A costly predicate (one that asks the sandbox over HTTPS) gets at least as much time between
    // checks as a check takes, so the work it waits for still gets the loop.
    QElapsedTimer sinceCheck;
    qint64 lastCost = 0;
    auto check = [&] {
        // A predicate that waits itself runs a nested loop, which would call back in here.
        if (checking || met)
            return;
        if (sinceCheck.isValid() && sinceCheck.elapsed() < lastCost && !deadline.hasExpired())
            return;
        checking = true;
        QElapsedTimer cost;
        cost.start();
        met = predicate();
        lastCost = cost.elapsed();
        sinceCheck.start();
        checking = false;
        if (met || deadline.hasExpired())
            loop.quit();
    };
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    poll.setInterval(kPollMs);
    QObject::connect(&poll, &QTimer::timeout, &loop, check);
    poll.start();
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &loop, check);
    loop.exec();
    return met || predicate();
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

} // namespace vexlo::test
