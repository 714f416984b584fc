#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QList>
#include <QProcess>
#include <QStringList>

#include <memory>

namespace vexlo::test {

// A bus of its own (a private dbus-daemon) for tests that play the system bus.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    // Empty when the daemon could not start.
    QString address() const { return m_address; }
    qint64 pid() const;

private:
    std::unique_ptr<QProcess> m_daemon;
    QString m_address;
};

// A scripted fingerprint service under fprintd's name, paths and interfaces: one device, its
// enrolled fingers, and the statuses each VerifyStart reports. It keeps count of claims and
// releases and refuses what fprintd refuses (a second claim, a release without a claim).
class FakeFprintd : public QDBusVirtualObject {
    Q_OBJECT
public:
    static inline const QString kDevicePath = QStringLiteral("/net/reactivated/Fprint/Device/0");

    explicit FakeFprintd(const QString& busAddress);
    ~FakeFprintd() override;

    bool start(); // takes the service name
    void stop();  // gives it up, as a service that exits

    bool hasDevice = true;
    QStringList fingers{QStringLiteral("right-index-finger")};
    // Reported one per VerifyStart, as "<status>" (done) or "<status>+" (not done, the next one
    // follows); "hold" reports nothing.
    QStringList script;
    // Methods whose replies wait until releaseHeld(): a service that answers slowly.
    QStringList holdReplies;
    int claims = 0;
    int releases = 0;
    int verifyStarts = 0;
    int verifyStops = 0;
    bool claimed = false;
    QStringList calls;

    // Calls that came in while their replies were held.
    int heldCount() const { return int(m_held.size()); }
    // Answers the held calls now, in order, and holds nothing more.
    void releaseHeld();

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

signals:
    void verifyStarted();
    void released();

private:
    void report();
    QDBusConnection m_connection;
    QList<QDBusMessage> m_held;
};

} // namespace vexlo::test
