#pragma once

// python3-dbusmock on a private bus: logind's template and a screen saver, for the tests of time away.

#include "support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDebug>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace vexlo::test::dbusmock {

inline const QString kLogind = QStringLiteral("org.freedesktop.login1");
inline const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
inline const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
inline const QString kSession = QStringLiteral("org.freedesktop.login1.Session");
inline const QString kScreenSaver = QStringLiteral("org.freedesktop.ScreenSaver");
inline const QString kScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
inline const QString kMock = QStringLiteral("org.freedesktop.DBus.Mock");
constexpr int kWaitMs = 10000;

// A blocking call (a test's own, never the app's); an error is printed and returned.
inline QDBusMessage call(const QDBusConnection& bus, const QString& service, const QString& path,
                         const QString& interface, const QString& method, const QVariantList& args = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(args);
    const QDBusMessage reply = bus.call(message, QDBus::Block, kWaitMs);
    if (reply.type() == QDBusMessage::ErrorMessage)
        qWarning() << method << reply.errorName() << reply.errorMessage();
    return reply;
}

// Starts a mock with `args` and waits until it owns `name` on `bus`. Debian's python3 has the module;
// a python3 of its own earlier in PATH may not.
inline bool start(QProcess& process, const QStringList& args, const QDBusConnection& bus, const QString& name) {
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QStringLiteral("/usr/bin/python3"),
                  QStringList{QStringLiteral("-m"), QStringLiteral("dbusmock")} + args);
    if (!process.waitForStarted())
        return false;
    return waitUntil([&] { return bus.interface()->isServiceRegistered(name).value(); }, kWaitMs);
}

} // namespace vexlo::test::dbusmock
