/*
 * Answers fprintd's D-Bus calls on a bus given by address, with PrivateBus supplying that address
 * from a dbus-daemon it starts itself. handleMessage replies to each call from the public fields
 * the test sets (device present, fingers, claimed) and keeps counts of what came in. A VerifyStart
 * schedules report(), which sends VerifyStatus signals taken from the front of `script`. Calls
 * named in holdReplies are parked with a delayed reply until releaseHeld() answers them in arrival
 * order.
 */
#include "support/FakeFprintd.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QSignalSpy>
#include <QTimer>

#include <utility>

namespace vexlo::test {

namespace {
const QString kService = QStringLiteral("net.reactivated.Fprint");
const QString kDeviceInterface = QStringLiteral("net.reactivated.Fprint.Device");
const QString kErrorPrefix = QStringLiteral("net.reactivated.Fprint.Error.");
} // namespace

PrivateBus::PrivateBus() : m_daemon(std::make_unique<QProcess>()) {
    m_daemon->start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    QSignalSpy ready(m_daemon.get(), &QProcess::readyReadStandardOutput);
    // The address line may already be buffered; otherwise wait up to 10 s, and on timeout leave
    // the address empty.
    if (!m_daemon->canReadLine() && !ready.wait(10000))
        return;
    m_address = QString::fromUtf8(m_daemon->readLine()).trimmed();
}

qint64 PrivateBus::pid() const {
    return m_daemon->processId();
}

PrivateBus::~PrivateBus() {
    // Drops the connection opened under this name, if any, before the daemon under it is killed.
    QDBusConnection::disconnectFromBus(QStringLiteral("vexlo-biometrics-bus"));
    m_daemon->kill();
    m_daemon->waitForFinished();
}

FakeFprintd::FakeFprintd(const QString& busAddress)
    : m_connection(QDBusConnection::connectToBus(busAddress, QStringLiteral("fake-fprintd"))) {
    // SubPath lets this one object receive calls for the device path below the manager path as
    // well.
    m_connection.registerVirtualObject(QStringLiteral("/net/reactivated/Fprint"), this, QDBusConnection::SubPath);
}

FakeFprintd::~FakeFprintd() {
    // The object is unregistered before the name is given up, so no call reaches it during
    // teardown.
    m_connection.unregisterObject(QStringLiteral("/net/reactivated/Fprint"), QDBusConnection::UnregisterTree);
    stop();
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-fprintd"));
}

bool FakeFprintd::start() {
    return m_connection.registerService(kService);
}

void FakeFprintd::stop() {
    m_connection.unregisterService(kService);
}

QString FakeFprintd::introspect(const QString&) const {
    return {};
}

void FakeFprintd::releaseHeld() {
    // Cleared first so the re-dispatched messages are answered instead of being parked again.
    holdReplies.clear();
    const QList<QDBusMessage> held = std::exchange(m_held, {});
    for (const QDBusMessage& message : held)
        handleMessage(message, m_connection);
}

bool FakeFprintd::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    const QString member = message.member();
    // A held call is not added to `calls` or counted until it is released and dispatched again.
    if (holdReplies.contains(member)) {
        message.setDelayedReply(true);
        m_held.append(message);
        return true;
    }
    calls.append(member);
    auto error = [&](const QString& name) {
        // The D-Bus error name gets fprintd's prefix, e.g. "NoSuchDevice" becomes
        // "net.reactivated.Fprint.Error.NoSuchDevice"; the message is the bare name.
        connection.send(message.createErrorReply(kErrorPrefix + name, name));
        return true;
    };
    auto ok = [&](const QVariantList& args = {}) {
        QDBusMessage reply = message.createReply(args);
        connection.send(reply);
        return true;
    };
    if (member == QLatin1String("GetDefaultDevice")) {
        if (!hasDevice)
            return error(QStringLiteral("NoSuchDevice"));
        return ok({QVariant::fromValue(QDBusObjectPath(kDevicePath))});
    }
    if (member == QLatin1String("ListEnrolledFingers")) {
        if (fingers.isEmpty())
            return error(QStringLiteral("NoEnrolledPrints"));
        return ok({fingers});
    }
    if (member == QLatin1String("Claim")) {
        if (claimed)
            return error(QStringLiteral("AlreadyInUse"));
        claimed = true;
        ++claims;
        return ok();
    }
    if (member == QLatin1String("Release")) {
        if (!claimed)
            return error(QStringLiteral("ClaimDevice"));
        claimed = false;
        ++releases;
        // The reply goes out before released() is emitted, so a handler of the signal sees the
        // release already answered.
        ok();
        emit released();
        return true;
    }
    if (member == QLatin1String("VerifyStart")) {
        if (!claimed)
            return error(QStringLiteral("ClaimDevice"));
        ++verifyStarts;
        ok();
        // Deferred to the event loop so the statuses reach the bus after the VerifyStart reply,
        // not before it.
        QTimer::singleShot(0, this, [this] { report(); });
        emit verifyStarted();
        return true;
    }
    if (member == QLatin1String("VerifyStop")) {
        ++verifyStops;
        return ok();
    }
    // Returning false leaves any other method unhandled by this object.
    return false;
}

void FakeFprintd::report() {
    // Each step consumes one entry; e.g. {"verify-retry-scan+", "verify-match"} sends two signals,
    // done false then done true, and returns after the second.
    while (!script.isEmpty()) {
        QString status = script.takeFirst();
        // "hold" is consumed and nothing is sent, leaving the rest of the script for the next
        // VerifyStart.
        if (status == QLatin1String("hold"))
            return;
        const bool more = status.endsWith(QLatin1Char('+'));
        if (more)
            status.chop(1);
        QDBusMessage signal = QDBusMessage::createSignal(kDevicePath, kDeviceInterface, QStringLiteral("VerifyStatus"));
        // The second argument is "done", the opposite of the trailing "+".
        signal << status << !more;
        m_connection.send(signal);
        if (!more)
            return;
    }
}

} // namespace vexlo::test
