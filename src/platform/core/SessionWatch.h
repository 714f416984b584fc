#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QDBusPendingCallWatcher;

namespace vexlo::platform {

// Whether the user is away from the desktop session: the machine is going to sleep (logind's
// PrepareForSleep), the session is locked (logind's Lock and LockedHint, or the desktop's screen
// saver, org.freedesktop.ScreenSaver) or it is not the active session (another user or a text
// console in front). Away ends by any road the desktop shows the user back: LockedHint false,
// Unlock, the session active again, the screen saver inactive or gone from the bus, or input
// reaching one of our windows; a reported LockedHint holds until it reads false or input arrives.
// Input that ends time away only wakes the app: no widget gets it (the rest of that key or click is
// held back by the window layer, see wokenByInput). The state is read at start, not only followed
// from then on.
//
// Before the machine sleeps logind waits for our sleep inhibitor (delay mode): awayChanged(true)
// is emitted, and its receivers stamp the time, before it is released; it is taken again on resume.
//
// Everything is asynchronous: signals, and method calls answered through pending-call watchers.
// A bus or a service that is missing means "not away".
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

    // The app's one watch; tests may make their own.
    static SessionWatch* instance();
    explicit SessionWatch(QObject* parent = nullptr);
    ~SessionWatch() override;

    // Connects to the system and session buses (once).
    void start();
    // Opens the two bus connections on a worker (each a blocking exchange with its bus), so that a
    // start() while the launch's other work runs finds them made.
    static void connectBeside();
    bool isStarted() const { return m_started; }
    bool isAway() const { return m_reasons != 0; }
    // The logind session watched, once known (for tests).
    QString sessionPath() const { return m_sessionPath; }
    // Whether logind's sleep inhibitor is held.
    bool holdsSleepInhibitor() const { return m_sleepInhibitor >= 0; }

signals:
    // Receivers act at once (direct connections): before suspend the inhibitor is released only
    // after they return.
    void awayChanged(bool away);
    // The session's object is known and its signals are watched.
    void sessionFound(const QString& path);
    // The session's state as it was at start has been read (or could not be).
    void sessionStateRead();
    void sleepInhibitorChanged(bool held);
    // The input event that is ending time away, before awayChanged(false); it reaches no widget.
    // Receivers hold back the rest of the same input (its repeats, moves and release).
    void wokenByInput(QEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void prepareForSleep(bool sleeping);
    void sessionLocked();
    void sessionUnlocked();
    void sessionPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);
    void screenSaverActiveChanged(bool active);
    void screenSaverOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

private:
    enum Reason { Sleeping = 1, LockRequested = 2, HintLocked = 4, Inactive = 8, ScreenSaver = 16 };
    // What input in our window ends: the user is plainly at the machine. A suspend is left to
    // logind's own resume signal, as input queued before it may be handled after it.
    static constexpr int kEndedByInput = LockRequested | HintLocked | Inactive | ScreenSaver;

    void setReasons(int reasons, bool on);
    void onSession(QDBusPendingCallWatcher* call);
    void askSessionProperty(const QString& name);
    void askScreenSaverActive();
    void applySessionProperty(const QString& name, const QVariant& value);
    void takeSleepInhibitor();
    void releaseSleepInhibitor();

    bool m_started = false;
    int m_reasons = 0;
    bool m_filtering = false;
    QString m_sessionPath;
    int m_sleepInhibitor = -1;
    bool m_inhibitorAsked = false;
};

} // namespace vexlo::platform
