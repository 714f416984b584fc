/*
 * Follows whether the user is away from this session and folds every cause into one bit set,
 * m_reasons. logind on the system bus supplies suspend, lock requests and the session's Active and
 * LockedHint properties; the screen saver on the session bus supplies its own state. Each handler
 * goes through setReasons, which emits awayChanged only when isAway() flips and keeps an
 * application-wide event filter installed only while input can end a cause. start() subscribes
 * once, and sessionStateRead reports when the first logind reading, or its absence, is in. A delay
 * inhibitor from logind is held while awake, so receivers of awayChanged run before the machine
 * sleeps.
 */
#include "SessionWatch.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QEvent>
#include <QLoggingCategory>
#include <QThreadPool>

#include <fcntl.h>
#include <unistd.h>

#include <mutex>

namespace vexlo::platform {
namespace {

Q_LOGGING_CATEGORY(lcSession, "vexlo.session")

const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// Builds a QString from a Latin-1 C string; used for the service, path and interface constants.
QString str(const char* text) {
    return QString::fromLatin1(text);
}

} // namespace

SessionWatch::SessionWatch(QObject* parent) : QObject(parent) {}

SessionWatch::~SessionWatch() {
    // Closing the descriptor hands the inhibitor back to logind; -1 means none is held.
    if (m_sleepInhibitor >= 0)
        ::close(m_sleepInhibitor);
}

SessionWatch* SessionWatch::instance() {
    // Created on the first call and parented to the application object, so it goes with it; a
    // function-local static is initialised once even when two threads race to it.
    static SessionWatch* watch = new SessionWatch(QCoreApplication::instance());
    return watch;
}

void SessionWatch::connectBeside() {
    // Runs at most once per process: a pool thread asks for both bus connections, so the first
    // connect to each bus need not happen on the thread that later calls start().
    static std::once_flag once;
    std::call_once(once, [] {
        QThreadPool::globalInstance()->start([] {
            QDBusConnection::systemBus();
            QDBusConnection::sessionBus();
        });
    });
}

void SessionWatch::start() {
    if (m_started)
        return;
    // Set before anything else, so a second call subscribes nothing twice; nothing ever clears it.
    m_started = true;

    QDBusConnection system = QDBusConnection::systemBus();
    if (system.isConnected()) {
        system.connect(str(kLogindService), str(kLogindPath), str(kManagerInterface), QStringLiteral("PrepareForSleep"),
                       this, SLOT(prepareForSleep(bool)));
        // Taken as soon as the system bus is there, without waiting for the session lookup below.
        takeSleepInhibitor();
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
        // Emitted inside start(), so whoever waits for the first reading must connect before
        // calling it.
        emit sessionStateRead();
    }

    QDBusConnection session = QDBusConnection::sessionBus();
    // The screen saver is not part of sessionStateRead; its first state arrives through
    // askScreenSaverActive whenever it answers.
    if (session.isConnected()) {
        session.connect(str(kScreenSaverService), str(kScreenSaverPath), str(kScreenSaverInterface),
                        QStringLiteral("ActiveChanged"), this, SLOT(screenSaverActiveChanged(bool)));
        // A screen saver that quits or crashes while active never says it ended.
        auto* owner =
            new QDBusServiceWatcher(str(kScreenSaverService), session, QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(owner, &QDBusServiceWatcher::serviceOwnerChanged, this, &SessionWatch::screenSaverOwnerChanged);
        askScreenSaverActive();
    }
}

void SessionWatch::onSession(QDBusPendingCallWatcher* call) {
    // deleteLater, not delete: the watcher is still emitting finished.
    call->deleteLater();
    const QDBusPendingReply<QDBusObjectPath> reply = *call;
    if (reply.isError()) {
        qCInfo(lcSession) << "no logind session:" << reply.error().name();
        // Without a session path nothing else is subscribed, so the first reading ends here.
        emit sessionStateRead();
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
    // Emitted once the session's signals are connected, before its properties are read.
    emit sessionFound(m_sessionPath);

    // The app may start in a locked or inactive session. Asked after subscribing: a change after
    // the answer arrives after it.
    QDBusMessage getAll = QDBusMessage::createMethodCall(str(kLogindService), m_sessionPath, kPropertiesInterface,
                                                         QStringLiteral("GetAll"));
    getAll << str(kSessionInterface);
    auto* watcher = new QDBusPendingCallWatcher(system.asyncCall(getAll), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusPendingReply<QVariantMap> state = *done;
        if (state.isError()) {
            qCInfo(lcSession) << "session state unreadable:" << state.error().name();
        } else {
            // Only these two properties count, Active applied first; the rest of the map is
            // ignored.
            for (const QString& name : {QStringLiteral("Active"), QStringLiteral("LockedHint")}) {
                if (state.value().contains(name))
                    applySessionProperty(name, state.value().value(name));
            }
        }
        // Emitted on error too, so a receiver learns that the first reading is over even when it
        // failed.
        emit sessionStateRead();
    });
}

// Reads one invalidated property again; an error leaves the bits as they are. m_sessionPath is
// already set here, since only onSession subscribes the signal that leads to this call.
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

void SessionWatch::askScreenSaverActive() {
    QDBusMessage call = QDBusMessage::createMethodCall(str(kScreenSaverService), str(kScreenSaverPath),
                                                       str(kScreenSaverInterface), QStringLiteral("GetActive"));
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusPendingReply<bool> reply = *done;
        // On an error the ScreenSaver bit keeps whatever it had.
        if (!reply.isError())
            setReasons(ScreenSaver, reply.value());
    });
}

void SessionWatch::applySessionProperty(const QString& name, const QVariant& value) {
    // Worked cases: Active false sets Inactive; true while Inactive is set clears Inactive and
    // LockRequested together; true while Inactive is clear only clears the already clear Inactive,
    // so a pending LockRequested stays.
    if (name == u"Active") {
        const bool active = value.toBool();
        // Active again: the user came back through the greeter or a switch of seats, whatever
        // locker answered a Lock meanwhile.
        if (active && (m_reasons & Inactive))
            setReasons(Inactive | LockRequested, false);
        else
            setReasons(Inactive, !active);
    } else if (name == u"LockedHint") {
        // It only changes to false after an unlock, so it ends a requested lock too.
        const bool locked = value.toBool();
        // Locked sets only HintLocked; unlocked clears HintLocked and LockRequested in one call,
        // so awayChanged fires at most once for it.
        setReasons(locked ? HintLocked : HintLocked | LockRequested, locked);
    }
}

void SessionWatch::prepareForSleep(bool sleeping) {
    // The receivers of awayChanged stamp the time now, while logind still waits for us.
    setReasons(Sleeping, sleeping);
    // Released only after setReasons returns, so directly connected receivers have already run
    // before logind may go on; on resume a new inhibitor is asked for.
    if (sleeping)
        releaseSleepInhibitor();
    else
        takeSleepInhibitor();
}

void SessionWatch::sessionLocked() {
    // A request to lock (loginctl lock-session): many lockers act on it without ever setting LockedHint.
    setReasons(LockRequested, true);
}

void SessionWatch::sessionUnlocked() {
    // Clears only the request: HintLocked, Inactive or ScreenSaver can still keep the session
    // away.
    setReasons(LockRequested, false);
}

void SessionWatch::sessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                            const QStringList& invalidated) {
    // The subscription is on the session path for every interface, so changes of other interfaces
    // arrive here too and are dropped.
    if (interface != str(kSessionInterface))
        return;
    for (const QString& name : {QStringLiteral("Active"), QStringLiteral("LockedHint")}) {
        // A property sent with its value is applied at once; one only named as invalidated is
        // fetched again and applied when that answer comes.
        if (changed.contains(name))
            applySessionProperty(name, changed.value(name));
        else if (invalidated.contains(name))
            askSessionProperty(name);
    }
}

void SessionWatch::screenSaverActiveChanged(bool active) {
    // An ended screen saver ends a requested lock as well.
    if (active)
        setReasons(ScreenSaver, true);
    else
        setReasons(ScreenSaver | LockRequested, false);
}

void SessionWatch::screenSaverOwnerChanged(const QString&, const QString& oldOwner, const QString& newOwner) {
    // A non-empty old owner means the previous holder of the name left. When one owner replaces
    // another both checks run: the bit is cleared and the new owner is asked afresh.
    if (!oldOwner.isEmpty() && (m_reasons & ScreenSaver)) {
        qCInfo(lcSession) << "the screen saver left the bus while active";
        setReasons(ScreenSaver | LockRequested, false);
    }
    if (!newOwner.isEmpty())
        askScreenSaverActive();
}

bool SessionWatch::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::Wheel:
        // Only what the window system delivered: a locker holds the input while it is up.
        if (event->spontaneous() && (m_reasons & kEndedByInput)) {
            qCInfo(lcSession) << "input reached the window while the session seemed away";
            // It only wakes the app: neither what the return puts on top (the lock) nor what is
            // under it gets this press.
            emit wokenByInput(event);
            setReasons(kEndedByInput, false);
            event->accept();
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void SessionWatch::setReasons(int reasons, bool on) {
    const bool wasAway = isAway();
    if (on)
        m_reasons |= reasons;
    else
        m_reasons &= ~reasons;
    // Input is watched only while it can end something.
    const bool filter = (m_reasons & kEndedByInput) != 0;
    // The filter changes only on a transition, and only once an application object exists;
    // otherwise m_filtering stays behind and a later call installs it.
    if (filter != m_filtering && QCoreApplication::instance()) {
        m_filtering = filter;
        if (filter)
            QCoreApplication::instance()->installEventFilter(this);
        else
            QCoreApplication::instance()->removeEventFilter(this);
    }
    // Several bits can change in one call, yet awayChanged fires at most once, and only when
    // isAway() really changes.
    if (isAway() != wasAway)
        emit awayChanged(isAway());
}

void SessionWatch::takeSleepInhibitor() {
    // One inhibitor at a time: nothing is asked while one is held or a request is on its way.
    if (m_sleepInhibitor >= 0 || m_inhibitorAsked)
        return;
    QDBusConnection system = QDBusConnection::systemBus();
    if (!(system.connectionCapabilities() & QDBusConnection::UnixFileDescriptorPassing)) {
        qCInfo(lcSession) << "the system bus passes no file descriptors: no sleep inhibitor";
        // m_inhibitorAsked stays false, so a later call, such as the one on resume, checks again.
        return;
    }
    m_inhibitorAsked = true;
    QDBusMessage call = QDBusMessage::createMethodCall(str(kLogindService), str(kLogindPath), str(kManagerInterface),
                                                       QStringLiteral("Inhibit"));
    // Arguments of logind's Inhibit: what to inhibit, who asks, why, and the delay mode, which
    // lets the sleep go on once the descriptor is closed or logind's limit runs out.
    call << QStringLiteral("sleep") << QCoreApplication::applicationName()
         << QStringLiteral("Notes the time before the machine sleeps") << QStringLiteral("delay");
    auto* watcher = new QDBusPendingCallWatcher(system.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        // Cleared first, so each return below leaves a new request possible.
        m_inhibitorAsked = false;
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *done;
        if (reply.isError()) {
            // Without it the time is stamped when the signal is handled, as late as that may be.
            qCInfo(lcSession) << "no sleep inhibitor:" << reply.error().name();
            return;
        }
        // Held while going to sleep it would hold the machine up to logind's limit; taken again on resume.
        if (m_reasons & Sleeping)
            return;
        // The reply owns its descriptor; a close-on-exec duplicate outlives it and is not
        // inherited by child processes. If duplication fails, nothing is held and no signal is
        // sent.
        m_sleepInhibitor = ::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0);
        if (m_sleepInhibitor >= 0)
            emit sleepInhibitorChanged(true);
    });
}

void SessionWatch::releaseSleepInhibitor() {
    // sleepInhibitorChanged(false) is emitted only when one was held.
    if (m_sleepInhibitor < 0)
        return;
    ::close(m_sleepInhibitor);
    m_sleepInhibitor = -1;
    emit sleepInhibitorChanged(false);
}

} // namespace vexlo::platform
