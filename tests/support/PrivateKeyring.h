#pragma once

// A session bus and an unlocked gnome-keyring of a test's own, started by the test process itself (not
// through scripts/with-keyring) so that it can hold the keyring (SIGSTOP) or lock its collection.

#include "support/TestSupport.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace vexlo::test {

class PrivateKeyring {
public:
    static inline const QByteArray kPassword = "vexlo-test";

    ~PrivateKeyring() { stop(); }

    // Starts the bus and puts its address in this process's environment, before anything here uses a
    // bus. Empty when it did not start.
    QByteArray startBus() {
        m_bus.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_bus.waitForReadyRead(10000))
            return {};
        m_address = m_bus.readLine().trimmed();
        if (!m_address.isEmpty())
            qputenv("DBUS_SESSION_BUS_ADDRESS", m_address);
        return m_address;
    }

    // The keyring on that bus, its files in `dir`; true once it holds the Secret Service's name there.
    bool startKeyring(const QString& dir, int timeoutMs = 20000) {
        QDir(dir).mkpath(QStringLiteral("data"));
        QDir(dir).mkpath(QStringLiteral("run"));
        QFile::setPermissions(dir + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(m_address));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir + QStringLiteral("/run"));
        m_keyring.setProcessEnvironment(env);
        m_keyring.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_keyring.start(
            QStringLiteral("gnome-keyring-daemon"),
            {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
        if (!m_keyring.waitForStarted())
            return false;
        m_keyring.write(kPassword);
        m_keyring.closeWriteChannel();
        const QString connection = QStringLiteral("vexlo-private-keyring");
        const bool named = waitUntil(
            [&] {
                return QDBusConnection::connectToBus(QString::fromUtf8(m_address), connection)
                    .interface()
                    ->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"))
                    .value();
            },
            timeoutMs);
        QDBusConnection::disconnectFromBus(connection);
        return named;
    }

    qint64 keyringPid() const { return m_keyring.processId(); }

    void stop() {
        for (QProcess* process : {&m_keyring, &m_bus}) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                process->waitForFinished();
            }
        }
    }

private:
    QProcess m_bus;
    QProcess m_keyring;
    QByteArray m_address;
};

} // namespace vexlo::test
