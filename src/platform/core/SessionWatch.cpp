#include "SessionWatch.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QLoggingCategory>

namespace vexlo::platform {
namespace {

Q_LOGGING_CATEGORY(lcSession, "vexlo.session")

const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

QString str(const char* text) {
    return QString::fromLatin1(text);
}

} // namespace

SessionWatch::SessionWatch(QObject* parent) : QObject(parent) {}

SessionWatch* SessionWatch::instance() {
    static SessionWatch* watch = new SessionWatch(QCoreApplication::instance());
    return watch;
}

void SessionWatch::start() {
    if (m_started)
        return;
    m_started = true;

    QDBusConnection system = QDBusConnection::systemBus();
    if (system.isConnected()) {
        system.connect(str(kLogindService), str(kLogindPath), str(kManagerInterface), QStringLiteral("PrepareForSleep"),
                       this, SLOT(prepareForSleep(bool)));
        // Our own session: the one named by the environment, else the one logind picks for us.
        QString id = qEnvironmentVariable("XDG_SESSION_ID");
        if (id.isEmpty())
            id = QStringLiteral("auto");
        QDBusMessage call = QDBusMessage::createMethodCall(str(kLogindService), str(kLogindPath),
                                                           str(kManagerInterface), QStringLiteral("GetSession"));
        call << id;
        auto* watcher = new QDBusPendingCallWatcher(system.asyncCall(call), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, &SessionWatch::onSession);
    } else {
        qCInfo(lcSession) << "no system bus: suspend and session locks are not seen";
    }

    QDBusConnection session = QDBusConnection::sessionBus();
    if (session.isConnected())
        session.connect(str(kScreenSaverService), str(kScreenSaverPath), str(kScreenSaverInterface),
                        QStringLiteral("ActiveChanged"), this, SLOT(screenSaverActiveChanged(bool)));
}

void SessionWatch::onSession(QDBusPendingCallWatcher* call) {
    call->deleteLater();
    const QDBusPendingReply<QDBusObjectPath> reply = *call;
    if (reply.isError()) {
        qCInfo(lcSession) << "no logind session:" << reply.error().name();
        return;
    }
    m_sessionPath = reply.value().path();
    QDBusConnection system = QDBusConnection::systemBus();
    system.connect(str(kLogindService), m_sessionPath, str(kSessionInterface), QStringLiteral("Lock"), this,
                   SLOT(sessionLocked()));
    system.connect(str(kLogindService), m_sessionPath, str(kSessionInterface), QStringLiteral("Unlock"), this,
                   SLOT(sessionUnlocked()));
    system.connect(str(kLogindService), m_sessionPath, kPropertiesInterface, QStringLiteral("PropertiesChanged"), this,
                   SLOT(sessionPropertiesChanged(QString, QVariantMap, QStringList)));
    emit sessionFound(m_sessionPath);
}

void SessionWatch::askSessionProperty(const QString& name) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(str(kLogindService), m_sessionPath, kPropertiesInterface, QStringLiteral("Get"));
    call << str(kSessionInterface) << name;
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, name](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *done;
        if (!reply.isError())
            applySessionProperty(name, reply.value().variant());
    });
}

void SessionWatch::applySessionProperty(const QString& name, const QVariant& value) {
    if (name == u"Active")
        setReason(Inactive, !value.toBool());
    else if (name == u"LockedHint")
        setReason(Locked, value.toBool());
}

void SessionWatch::prepareForSleep(bool sleeping) {
    setReason(Sleeping, sleeping);
}

void SessionWatch::sessionLocked() {
    setReason(Locked, true);
}

void SessionWatch::sessionUnlocked() {
    setReason(Locked, false);
}

void SessionWatch::sessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                            const QStringList& invalidated) {
    if (interface != str(kSessionInterface))
        return;
    for (const QString& name : {QStringLiteral("Active"), QStringLiteral("LockedHint")}) {
        if (changed.contains(name))
            applySessionProperty(name, changed.value(name));
        else if (invalidated.contains(name))
            askSessionProperty(name);
    }
}

void SessionWatch::screenSaverActiveChanged(bool active) {
    setReason(ScreenSaver, active);
}

void SessionWatch::setReason(Reason reason, bool on) {
    const bool wasAway = isAway();
    if (on)
        m_reasons |= reason;
    else
        m_reasons &= ~reason;
    if (isAway() != wasAway)
        emit awayChanged(isAway());
}

} // namespace vexlo::platform
