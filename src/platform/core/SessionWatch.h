#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QDBusPendingCallWatcher;

namespace vexlo::platform {

// Whether the user is away from the desktop session: the machine is going to sleep (logind's
// PrepareForSleep), the session is locked (logind's Lock/Unlock and LockedHint, or the desktop's
// screen saver, org.freedesktop.ScreenSaver ActiveChanged) or it is not the active session
// (another user or a text console in front). Everything is asynchronous: signals, and method calls
// answered through pending-call watchers. A bus or a service that is missing means "not away".
class SessionWatch : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kLogindService = "org.freedesktop.login1";
    static constexpr const char* kLogindPath = "/org/freedesktop/login1";
    static constexpr const char* kManagerInterface = "org.freedesktop.login1.Manager";
    static constexpr const char* kSessionInterface = "org.freedesktop.login1.Session";
    static constexpr const char* kScreenSaverService = "org.freedesktop.ScreenSaver";
    static constexpr const char* kScreenSaverPath = "/org/freedesktop/ScreenSaver";
    static constexpr const char* kScreenSaverInterface = "org.freedesktop.ScreenSaver";

    static SessionWatch* instance();

    // Connects to the system and session buses (once).
    void start();
    bool isStarted() const { return m_started; }
    bool isAway() const { return m_reasons != 0; }
    // The logind session watched, once known (for tests).
    QString sessionPath() const { return m_sessionPath; }

signals:
    void awayChanged(bool away);
    // The session's object is known and its signals are watched.
    void sessionFound(const QString& path);

private slots:
    void prepareForSleep(bool sleeping);
    void sessionLocked();
    void sessionUnlocked();
    void sessionPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);
    void screenSaverActiveChanged(bool active);

private:
    enum Reason { Sleeping = 1, Locked = 2, Inactive = 4, ScreenSaver = 8 };

    explicit SessionWatch(QObject* parent);
    void setReason(Reason reason, bool on);
    void onSession(QDBusPendingCallWatcher* call);
    void askSessionProperty(const QString& name);
    void applySessionProperty(const QString& name, const QVariant& value);

    bool m_started = false;
    int m_reasons = 0;
    QString m_sessionPath;
};

} // namespace vexlo::platform
