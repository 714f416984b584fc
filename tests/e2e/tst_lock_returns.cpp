// Returns to the app after time away, with the real keyring, the sandbox, logind (python3-dbusmock's
// template) on a private system bus, a screen saver (dbusmock) on the session bus and a fake fprintd:
// whatever was on screen and however the app was left (window, locked session, suspend, a wall
// clock set back), a return after ten minutes ends with one lock on top that the user can unlock,
// or with the login screen. Time is the injected clock's.
#include "account/CallActivityView.h"
#include "account/LoginViewController.h"
#include "base/session/LockRecords.h"
#include "base/session/UserInfoModel.h"
#include "platform/core/Biometrics.h"
#include "platform/core/Clock.h"
#include "platform/core/Defaults.h"
#include "platform/core/SecureStore.h"
#include "platform/core/SessionWatch.h"
#include "platform/ui/Lifecycle.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/ShareClient.h"
#include "security/FingerprintPromptView.h"
#include "security/VXLockView.h"
#include "security/VXLockViewController.h"
#include "shell/AppDelegate.h"
#include "shell/TKTabBarController.h"
#include "support/DbusMock.h"
#include "support/FakeFprintd.h"
#include "support/PrivateKeyring.h"
#include "support/SandboxProcess.h"
#include "support/TestSupport.h"
#include "support/WebPage.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace vexlo;
using platform::Lifecycle;

namespace {

const QString kPhone = QStringLiteral("13912340077");
const QString kPassword = QStringLiteral("right123");
const QString kPattern = QStringLiteral("01258");
constexpr int kWaitMs = test::kPageLoadMs;
constexpr qint64 kAway = 600'000;

const QString kSessionId = QStringLiteral("c7");

VXLockViewController* lock() {
    return VXLockViewController::existing();
}

// Presses and releases that reach a widget, by the widget's class.
struct WidgetInput : QObject {
    // Class names of the widgets that received a key or mouse press or release, in the order they
    // arrived; an empty list means no input reached any widget.
    QStringList events;
    // Records only when the receiver is a widget, so input that goes to the QWindow alone leaves
    // no entry.
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
            if (watched->isWidgetType())
                events.append(QString::fromLatin1(watched->metaObject()->className()));
            break;
        default:
            break;
        }
        // Returning false lets every event go on to its receiver, so the filter only watches and
        // changes no delivery.
        return false;
    }
};

// Builds a left-button mouse event at a point in the widget's own coordinates and sends it
// synchronously: a move carries no changed button but keeps the left one held, a press and a move
// report it held, and a release reports nothing held, as a drag on the grid would.
void sendMouse(QWidget* w, QEvent::Type type, const QPointF& pos) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

using test::dbusmock::kLogind;
using test::dbusmock::kManagerPath;
using test::dbusmock::kScreenSaver;
using test::dbusmock::kScreenSaverPath;
const QString& kMockInterface = test::dbusmock::kMock;
const QString& kSessionInterface = test::dbusmock::kSession;

// True only for a normal reply; an error reply or a call that gets no answer gives false, so a
// step the mock refused fails the case that asked for it.
bool call(const QDBusConnection& bus, const QString& service, const QString& path, const QString& interface,
          const QString& method, const QVariantList& args = {}) {
    return test::dbusmock::call(bus, service, path, interface, method, args).type() == QDBusMessage::ReplyMessage;
}

} // namespace

class TestLockReturns : public QObject {
    Q_OBJECT
    platform::ManualClock m_clock;
    // Directory for the private keyring's storage; checked as valid in initTestCase before the
    // keyring is started in it.
    QTemporaryDir m_keyringDir;
    test::PrivateKeyring m_keyring;
    test::SandboxProcess m_sandbox;
    // Private bus that stands in as the system bus for logind and the fake fprintd; its address is
    // exported in initTestCase before any system bus connection is made.
    std::unique_ptr<test::PrivateBus> m_systemBus;
    std::unique_ptr<test::FakeFprintd> m_fprintd;
    QProcess m_logind;
    QProcess m_screenSaver;
    std::unique_ptr<AppDelegate> m_app;
    // Ticket the sandbox issued in initTestCase; reset() stores it again if a case left the user
    // without it, and each case compares the user's ticket against it.
    QString m_ticket;
    // Object path of the mock logind session, taken from the AddSession reply; the app's session
    // watch must report this same path before session steps are sent.
    QString m_sessionPath;
    // Where the lock's grid has its middle point, in the window.
    QPoint m_gridCentre;

    TKTabBarController* tabs() const { return TKTabBarController::current(); }
    // Navigation stack of the first tab; the pushed-page and input cases push onto it and reset()
    // pops it back to its root.
    platform::NavigationController* home() const {
        return qobject_cast<platform::NavigationController*>(tabs()->viewControllers().first());
    }
    QDBusConnection system() const { return QDBusConnection::systemBus(); }

    // Follows the chain of presented view controllers up from the tab bar and returns the last
    // one, or the tab bar itself when nothing is presented.
    platform::ViewController* topPresented() const {
        platform::ViewController* top = tabs();
        while (top && top->presentedViewController())
            top = top->presentedViewController();
        return top;
    }
    // The widget the user sees on top of the window (tips aside).
    QWidget* topWidget() const {
        // Walks the window's children from the last to the first, skipping hidden widgets and the
        // tip overlay, so the first visible one found is the sibling drawn on top.
        const QObjectList children = m_app->window()->children();
        for (auto it = children.crbegin(); it != children.crend(); ++it) {
            auto* widget = qobject_cast<QWidget*>(*it);
            if (widget && widget->isVisible() && widget->objectName() != QLatin1String("TipHud"))
                return widget;
        }
        return nullptr;
    }
    // One lock, on top, in verify mode, taking touches.
    bool lockOnTop() const {
        // The lock counts as usable only when it is shown in verify mode, its stack is both the
        // last presented controller and the top widget, its grid is visible and takes touches, and
        // no fingerprint check is still running that could dismiss it.
        return lock() && lock()->isShown() && !lock()->isSettingPassword() && lock()->navigationController() &&
               topPresented() == lock()->navigationController() &&
               topWidget() == lock()->navigationController()->view() && lock()->lockView &&
               lock()->lockView->isVisible() && lock()->lockView->acceptsTouches() &&
               !platform::Biometrics::instance()->isEvaluating();
    }
    // Login is on top when the last presented stack shows a LoginViewController, that stack's view
    // is the top widget, and no lock is shown over it.
    bool loginOnTop() const {
        auto* navigation = qobject_cast<platform::NavigationController*>(topPresented());
        return navigation && qobject_cast<LoginViewController*>(navigation->topViewController()) &&
               topWidget() == navigation->view() && (!lock() || !lock()->isShown());
    }

    // Turns each digit into the centre of that point's frame on the grid, then presses at the
    // first point, moves through every point (the first included) and releases at the last; for
    // "01258" that is one press, five moves and one release.
    void draw(const QString& digits) {
        VXLockView* grid = lock()->lockView;
        QList<QPointF> path;
        for (QChar c : digits)
            path.append(grid->pointFrame(c.digitValue()).center());
        sendMouse(grid, QEvent::MouseButtonPress, path.first());
        for (const QPointF& p : path)
            sendMouse(grid, QEvent::MouseMove, p);
        sendMouse(grid, QEvent::MouseButtonRelease, path.last());
    }

    // Polls the predicate for up to kWaitMs, calling advance(0) on the injected clock before each
    // check so its time does not move while waiting.
    bool waitFor(const std::function<bool()>& predicate) {
        return test::waitUntil(
            [&] {
                m_clock.advance(0);
                return predicate();
            },
            kWaitMs);
    }

    // Back to a signed-in, unlocked app on the home tab with nothing over it.
    void reset() {
        // A fingerprint prompt left by a case is cancelled, and the wait below makes sure the
        // evaluation has ended before anything else is dismissed.
        if (FingerprintPromptView::current())
            platform::Biometrics::instance()->cancel();
        QVERIFY(waitFor([] { return !platform::Biometrics::instance()->isEvaluating(); }));
        // A share sheet is closed through its own cancel button, so its completion runs the way a
        // user's cancel would.
        if (QWidget* sheet = platform::ShareClient::currentSheet())
            QTest::mouseClick(sheet->findChild<QAbstractButton*>(QStringLiteral("share-cancel")), Qt::LeftButton);
        if (lock() && lock()->isShown())
            lock()->dismissViewController();
        if (tabs()->presentedViewController())
            tabs()->dismissViewController(false);
        tabs()->setSelectedIndex(0);
        home()->popToRootViewController(false);
        // Cards left on the home root view are cancelled, so a card from a previous row is not
        // counted as visible in the next.
        for (CallActivityView* card : home()->viewControllers().first()->view()->findChildren<CallActivityView*>())
            card->cancelAction();
        QVERIFY(test::drainPostedEvents());
        // A row that ends on the login screen can leave the user signed out; the ticket is stored
        // again, and the wait holds until the store's callback reports success.
        if (UserInfoModel::defaultUser()->userPPU() != m_ticket) {
            bool stored = false;
            UserInfoModel::defaultUser()->setUserPPU(m_ticket, [&](bool ok) { stored = ok; });
            QVERIFY(waitFor([&] { return stored; }));
        }
        // Every case relies on the pattern record stored in initTestCase still being in the
        // keyring.
        QCOMPARE(LockRecords::record(), LockRecords::Record::Present);
        // Drops any fingerprint switch value a case set, so the next case starts from the stored
        // default.
        platform::Defaults::remove(QLatin1String(LockRecords::kGesTureSwitchKey));
        m_fprintd->hasDevice = true;
        m_fprintd->script.clear();
        QVERIFY(!Lifecycle::instance()->isInBackground());
    }

    // Starts dbusmock offering the screen saver name and object on the session bus; it is called
    // again when a row has killed it with "saver gone".
    bool startScreenSaver() {
        return test::dbusmock::start(m_screenSaver, {kScreenSaver, kScreenSaverPath, kScreenSaver},
                                     QDBusConnection::sessionBus(), kScreenSaver);
    }

    // One thing the desktop or the user does. Returns once the app has handled what it sent: a
    // signal arrives before the answer to the call that made it, and is handed on by a posted event.
    bool step(const QString& what) {
        // Each step maps to one desktop or user action: logind session calls for lock, unlock and
        // the locked hint, a mock property change for active and inactive, a mock signal for the
        // screen saver, killing the saver process, or window and keyboard actions; an unknown name
        // fails the step.
        const QDBusConnection session = QDBusConnection::sessionBus();
        bool done = true;
        if (what == u"lock" || what == u"unlock") {
            done = call(system(), kLogind, m_sessionPath, kSessionInterface,
                        what == u"lock" ? QStringLiteral("Lock") : QStringLiteral("Unlock"));
        } else if (what == u"hint on" || what == u"hint off") {
            done = call(system(), kLogind, m_sessionPath, kSessionInterface, QStringLiteral("SetLockedHint"),
                        {what == u"hint on"});
        } else if (what == u"inactive" || what == u"active") {
            done = call(
                system(), kLogind, m_sessionPath, kMockInterface, QStringLiteral("UpdateProperties"),
                {kSessionInterface, QVariant::fromValue(QVariantMap{{QStringLiteral("Active"), what == u"active"}})});
        } else if (what == u"saver on" || what == u"saver off") {
            done = call(session, kScreenSaver, kScreenSaverPath, kMockInterface, QStringLiteral("EmitSignal"),
                        {kScreenSaver, QStringLiteral("ActiveChanged"), QStringLiteral("b"),
                         QVariant::fromValue(QVariantList{what == u"saver on"})});
        } else if (what == u"saver gone") {
            m_screenSaver.kill();
            m_screenSaver.waitForFinished();
            // The bus's answer comes after its word that the name lost its owner.
            done = test::waitUntil([&] { return !session.interface()->isServiceRegistered(kScreenSaver).value(); });
        } else if (what == u"minimise") {
            m_app->window()->showMinimized();
        } else if (what == u"restore") {
            m_app->window()->showNormal();
        } else if (what == u"input") {
            QTest::keyClick(m_app->window(), Qt::Key_Shift);
        } else {
            qWarning() << "no such step" << what;
            return false;
        }
        // Draining posted events afterwards gives the app time to handle the signal it was handed
        // by posted event before the caller checks its state.
        return done && test::drainPostedEvents();
    }

    // The desktop as a row found it: session active and unlocked, the screen saver running and off,
    // the window shown.
    void desktopBack() {
        // Order matters: the session is made active and unlocked first, then the saver is switched
        // off and the window restored; the saver is started again first if an earlier row killed
        // it, since "saver off" needs it running to emit.
        for (const char* what : {"active", "hint off", "unlock", "saver off", "restore"}) {
            if (QByteArray(what) == "saver off" && m_screenSaver.state() == QProcess::NotRunning)
                QVERIFY(startScreenSaver());
            QVERIFY2(step(QString::fromLatin1(what)), what);
        }
    }

private slots:
    void initTestCase() {
        // Without the keyring wrapper's environment there is no Secret Service, so the whole test
        // case is skipped instead of failing.
        if (!qEnvironmentVariableIsSet("VEXLO_IN_KEYRING"))
            QSKIP("needs the Secret Service and its session bus: run under scripts/with-keyring");
        // The system bus of this process (logind, fprintd) is a private one.
        m_systemBus = std::make_unique<test::PrivateBus>();
        QVERIFY(!m_systemBus->address().isEmpty());
        // Both this variable and the biometrics override point at the private bus, so logind and
        // fprintd calls from the app never reach the real system bus.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_systemBus->address().toUtf8());
        qputenv(platform::Biometrics::kBusOverrideVariable, m_systemBus->address().toUtf8());
        // Names the session that AddSession creates below, so the app's session watch can find
        // that mock session as its own.
        qputenv("XDG_SESSION_ID", kSessionId.toUtf8());
        // The screen saver played here goes on a session bus of this test's own, with a keyring of
        // its own: apps of other tests on the run's bus would take it for their desktop's. Both
        // addresses are in place before the first use of a bus: Qt reads them together then.
        QVERIFY(m_keyringDir.isValid());
        QVERIFY(!m_keyring.startBus().isEmpty());
        // The first use of either bus comes only after both addresses are in place, because Qt
        // reads them together at that first use.
        QVERIFY(system().isConnected());
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        QVERIFY(m_keyring.startKeyring(m_keyringDir.path(), kWaitMs));

        QVERIFY(test::dbusmock::start(m_logind, {QStringLiteral("--template"), QStringLiteral("logind")}, system(),
                                      kLogind));
        QDBusMessage add =
            QDBusMessage::createMethodCall(kLogind, kManagerPath, kMockInterface, QStringLiteral("AddSession"));
        // AddSession arguments: session id, seat, the current user id, user name, and true for an
        // active session.
        add << kSessionId << QStringLiteral("seat0") << uint(getuid()) << QStringLiteral("vexlo") << true;
        const QDBusMessage added = system().call(add);
        QCOMPARE(added.type(), QDBusMessage::ReplyMessage);
        // The reply's first argument is the new session's object path; a reply without it leaves
        // the path empty and the session steps will then fail.
        m_sessionPath = added.arguments().value(0).toString();
        QVERIFY(startScreenSaver());

        // The fake fprintd is served on the private system bus, where the app is told to look for
        // biometrics.
        m_fprintd = std::make_unique<test::FakeFprintd>(m_systemBus->address());
        QVERIFY(m_fprintd->start());

        QVERIFY(m_sandbox.start());
        m_ticket = m_sandbox.makeTicket(kPhone, kPassword);
        QVERIFY(!m_ticket.isEmpty());
        // The keychain backend is chosen before anything is stored, so the ticket and the pattern
        // record go to the private keyring.
        platform::SecureStore::useKeychainBackend();
        UserInfoModel::defaultUser()->setUserPhoneNumber(kPhone);
        bool ticketStored = false;
        bool recordStored = false;
        UserInfoModel::defaultUser()->setUserPPU(m_ticket, [&](bool ok) { ticketStored = ok; });
        LockRecords::store(kPattern, [&](bool ok) { recordStored = ok; });
        // Both stores answer asynchronously; the launch below must not start until both have
        // reported success.
        QTRY_VERIFY_WITH_TIMEOUT(ticketStored && recordStored, kWaitMs);

        // A launch as a new process makes it: the launch's lock first, then unlocked.
        platform::SecureStore::forgetLoaded();
        // The manual clock is installed before the app is created, so every time the app reads,
        // the launch included, comes from it.
        platform::Clock::install(&m_clock);
        // Same value the finger "off" rows use, set before the launch.
        platform::Defaults::setNumber(QLatin1String(LockRecords::kGesTureSwitchKey), 0);
        m_app = std::make_unique<AppDelegate>();
        QSignalSpy continued(m_app.get(), &AppDelegate::launchContinued);
        QVERIFY(m_app->didFinishLaunchingWithOptions({}));
        QVERIFY(waitFor([&] { return !continued.isEmpty(); }));
        QVERIFY(waitFor([&] { return lockOnTop(); }));
        // Grid centre in window coordinates, saved for the click case that sends a click there
        // while no lock is up yet.
        m_gridCentre = lock()->lockView->mapTo(m_app->window(), lock()->lockView->rect().center());
        // Drawing the stored pattern unlocks the launch's lock, leaving a signed-in, unlocked app
        // for the first init().
        draw(kPattern);
        QVERIFY(waitFor([] { return !lock()->isShown(); }));
    }

    void cleanupTestCase() {
        if (lock() && lock()->isShown())
            lock()->dismissViewController();
        // The app is destroyed and its deferred deletions run before the clock is uninstalled, so
        // nothing still running reads a clock that has been removed.
        m_app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::Clock::install(nullptr);
        // Both dbusmock processes are terminated and waited for, so no mock outlives the test
        // case.
        for (QProcess* mock : {&m_logind, &m_screenSaver}) {
            mock->terminate();
            mock->waitForFinished();
        }
        m_fprintd.reset();
    }

    void init() {
        // The desktop is put back first, so reset() works on an app that is no longer away.
        desktopBack();
        reset();
    }

    // What is on screen when the app goes away, whether the lock was already up, and the fingerprint.
    void returnAfterTenMinutes_data() {
        QTest::addColumn<bool>("lockUp");
        QTest::addColumn<QString>("onTop");
        QTest::addColumn<QString>("finger");
        QTest::addColumn<QString>("ends"); // "lock", "login" or "unlocked"
        for (bool lockUp : {false, true}) {
            for (const char* onTop : {"login", "card", "share sheet", "pushed page"}) {
                for (const char* finger : {"no match", "off", "absent"}) {
                    const char* ends = QByteArray(onTop) == "login" ? "login" : "lock";
                    QTest::addRow("%s%s, finger %s", lockUp ? "lock up over " : "", onTop, finger)
                        << lockUp << QString::fromLatin1(onTop) << QString::fromLatin1(finger)
                        << QString::fromLatin1(ends);
                }
            }
        }
        // A finger that matches unlocks, the lock that was up included.
        QTest::newRow("lock up over pushed page, finger matches") << true << "pushed page"
                                                                  << "match"
                                                                  << "unlocked";
        QTest::newRow("share sheet, finger matches") << false << "share sheet"
                                                     << "match"
                                                     << "unlocked";
    }
    void returnAfterTenMinutes() {
        QFETCH(bool, lockUp);
        QFETCH(QString, onTop);
        QFETCH(QString, finger);
        QFETCH(QString, ends);
        QWidget* homeView = home()->viewControllers().first()->view();
        // QPointer turns into null if the page is destroyed, so the later comparison with the top
        // view controller fails instead of comparing a freed pointer.
        QPointer<platform::ViewController> page;
        QPointer<CallActivityView> card;
        // Sets up what was on screen when the app went away: the login screen, a call card on the
        // home view, a share sheet, or a plain pushed page.
        if (onTop == u"login") {
            TKTabBarController::presentLoginViewController();
        } else if (onTop == u"card") {
            card = CallActivityView::showCallPhoneActivityInView(homeView);
            QVERIFY(card && card->isVisible());
        } else if (onTop == u"share sheet") {
            platform::ShareClient::presentSheet(homeView, {QStringLiteral("qq")}, {},
                                                [](const platform::ShareClient::Response&) {});
            QVERIFY(platform::ShareClient::currentSheet());
        } else {
            page = new platform::ViewController;
            home()->pushViewController(page, false);
        }
        // With lockUp, a lock is already presented over the tabs before the app goes away, so the
        // return must not leave two of them.
        if (lockUp)
            QVERIFY(VXLockViewController::presentAbove(tabs(), false, false));

        if (finger == u"off") {
            platform::Defaults::setNumber(QLatin1String(LockRecords::kGesTureSwitchKey), 0);
        } else if (finger == u"absent") {
            m_fprintd->hasDevice = false;
        } else if (finger == u"match") {
            m_fprintd->script = QStringList{QStringLiteral("verify-match")};
        } else {
            // The fingerprint script answers every allowed attempt with no match, so the check
            // uses all its attempts and the pattern is still needed.
            m_fprintd->script = QStringList(platform::Biometrics::kMaxNoMatches, QStringLiteral("verify-no-match"));
        }

        // The clock moves the full ten minutes while the app is in the background, so the return
        // meets the lock threshold exactly.
        Lifecycle::enterBackground();
        m_clock.advance(kAway);
        Lifecycle::enterForeground();

        if (ends == u"login") {
            QVERIFY(waitFor([&] { return loginOnTop(); }));
            // A row ending at login has nothing else to unlock; returning early skips the unlock
            // and the checks of what was restored.
            return;
        }
        if (ends == u"unlocked") {
            // A match dismisses the lock without a drawing; the wait holds until the evaluation
            // has ended, the lock is hidden and the fingerprint prompt is gone.
            QVERIFY(waitFor([&] {
                return !platform::Biometrics::instance()->isEvaluating() && !lock()->isShown() &&
                       !FingerprintPromptView::current();
            }));
        } else {
            QVERIFY(waitFor([&] { return lockOnTop(); }));
            // The user unlocks with the pattern, and finds what was there.
            draw(kPattern);
            QVERIFY(waitFor([] { return !lock()->isShown(); }));
        }
        // The ticket is kept through the return and the unlock.
        QCOMPARE(UserInfoModel::defaultUser()->userPPU(), m_ticket);
        // Nothing comes up again afterwards.
        QVERIFY(test::waitUntil([] { return !platform::Biometrics::instance()->isEvaluating(); }));
        QVERIFY(test::drainPostedEvents());
        // After unlocking, nothing is left presented over the tabs, and each screen that was up
        // before going away is back on top.
        QVERIFY(!tabs()->presentedViewController());
        if (onTop == u"pushed page")
            QCOMPARE(home()->topViewController(), page.data());
        if (onTop == u"share sheet")
            QCOMPARE(topWidget(), platform::ShareClient::currentSheet());
        if (onTop == u"card")
            QVERIFY(card && card->isVisible());
    }

    // Away without touching the window: the session locked or inactive, the machine asleep, the
    // screen saver on. Ten minutes lock, less does not; the wall clock set back meanwhile changes
    // nothing.
    void sessionAway_data() {
        // Five ways of going away, each at 599 s (no lock) and at 600 s (lock), plus three rows
        // that shift the wall clock: 13 rows in all.
        QTest::addColumn<QString>("how");
        QTest::addColumn<qint64>("away");
        QTest::addColumn<qint64>("wallShift");
        QTest::addColumn<bool>("locked");
        for (const char* how : {"suspend", "session lock", "session inactive", "screen saver", "window"}) {
            QTest::addRow("%s 599 s", how) << QString::fromLatin1(how) << qint64(599'000) << qint64(0) << false;
            QTest::addRow("%s 600 s", how) << QString::fromLatin1(how) << kAway << qint64(0) << true;
        }
        QTest::newRow("window 600 s, wall clock set back an hour") << "window" << kAway << qint64(-3'600'000) << true;
        QTest::newRow("suspend 600 s, wall clock set back a day") << "suspend" << kAway << qint64(-86'400'000) << true;
        QTest::newRow("window 599 s, wall clock set on a day")
            << "window" << qint64(599'000) << qint64(86'400'000) << false;
    }
    void sessionAway() {
        QFETCH(QString, how);
        QFETCH(qint64, away);
        QFETCH(qint64, wallShift);
        QFETCH(bool, locked);
        // Same switch value the finger "off" rows use, set before going away.
        platform::Defaults::setNumber(QLatin1String(LockRecords::kGesTureSwitchKey), 0);
        // The app follows our logind session.
        if (how.startsWith(u"session"))
            QVERIFY(waitFor([&] { return platform::SessionWatch::instance()->sessionPath() == m_sessionPath; }));
        const QDBusConnection session = QDBusConnection::sessionBus();
        // Sends the away or back event for the chosen way: a logind sleep signal, a session Lock
        // or Unlock, a change of the session's Active property, a screen saver signal, or, for
        // "window", the lifecycle directly; the result is whether the call got a normal reply.
        auto set = [&](bool isAway) {
            if (how == u"suspend")
                return call(system(), kLogind, kManagerPath, kMockInterface, QStringLiteral("EmitSignal"),
                            {QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                             QStringLiteral("b"), QVariant::fromValue(QVariantList{isAway})});
            if (how == u"session lock")
                return call(system(), kLogind, m_sessionPath, QStringLiteral("org.freedesktop.login1.Session"),
                            isAway ? QStringLiteral("Lock") : QStringLiteral("Unlock"));
            if (how == u"session inactive")
                return call(system(), kLogind, m_sessionPath, kMockInterface, QStringLiteral("UpdateProperties"),
                            {QStringLiteral("org.freedesktop.login1.Session"),
                             QVariant::fromValue(QVariantMap{{QStringLiteral("Active"), !isAway}})});
            if (how == u"screen saver")
                return call(session, kScreenSaver, kScreenSaverPath, kMockInterface, QStringLiteral("EmitSignal"),
                            {kScreenSaver, QStringLiteral("ActiveChanged"), QStringLiteral("b"),
                             QVariant::fromValue(QVariantList{isAway})});
            isAway ? Lifecycle::enterBackground() : Lifecycle::enterForeground();
            return true;
        };
        QVERIFY(set(true));
        // The app must actually be in the background before time moves, or the time away would not
        // count.
        QVERIFY(waitFor([] { return Lifecycle::instance()->isInBackground(); }));
        // The wall clock is shifted while away and the injected clock advances by the time away,
        // so a wall clock set back an hour or a day still locks after 600 s, and one set on a day
        // does not lock after 599 s.
        m_clock.shiftWallClock(wallShift);
        m_clock.advance(away);
        // The spy is made after going away, so it only sees the return.
        QSignalSpy back(m_app.get(), &AppDelegate::foregroundEntered);
        QVERIFY(set(false));
        QVERIFY(waitFor([&] { return !back.isEmpty(); }));
        QVERIFY(test::drainPostedEvents());
        // Whether a usable lock is on top must match the row; either way the ticket stays.
        QCOMPARE(lockOnTop(), locked);
        QCOMPARE(UserInfoModel::defaultUser()->userPPU(), m_ticket);
    }

    // Away by one road or several, back by others, as desktops and lockers do it: the app stays
    // away until the last has ended, then the return after ten minutes locks, and nothing is left
    // away: the next ten minutes behind a minimised window lock as well.
    void sessionRoads_data() {
        // Each row lists the steps that take the app away and the steps that bring it back, sent
        // in that order.
        QTest::addColumn<QStringList>("away");
        QTest::addColumn<QStringList>("back");
        QTest::newRow("Lock, then the session inactive and active again")
            << QStringList{"lock"} << QStringList{"inactive", "active"};
        QTest::newRow("Lock, then Unlock") << QStringList{"lock"} << QStringList{"unlock"};
        QTest::newRow("LockedHint only") << QStringList{"hint on"} << QStringList{"hint off"};
        QTest::newRow("Lock and the screen saver, the saver ends")
            << QStringList{"lock", "saver on"} << QStringList{"saver off"};
        QTest::newRow("LockedHint and the screen saver, both end")
            << QStringList{"hint on", "saver on"} << QStringList{"saver off", "hint off"};
        QTest::newRow("minimised and Lock, restored, then input")
            << QStringList{"minimise", "lock"} << QStringList{"restore", "input"};
        QTest::newRow("minimised and LockedHint, the hint ends, then restored")
            << QStringList{"minimise", "hint on"} << QStringList{"hint off", "restore"};
        QTest::newRow("screen saver gone while active") << QStringList{"saver on"} << QStringList{"saver gone"};
        QTest::newRow("Lock and the screen saver, the saver gone")
            << QStringList{"lock", "saver on"} << QStringList{"saver gone"};
    }
    void sessionRoads() {
        QFETCH(QStringList, away);
        QFETCH(QStringList, back);
        platform::Defaults::setNumber(QLatin1String(LockRecords::kGesTureSwitchKey), 0);
        // Session steps only reach the app once its session watch follows the mock session; the
        // wait holds until it reports the same path.
        QVERIFY(waitFor([&] { return platform::SessionWatch::instance()->sessionPath() == m_sessionPath; }));
        for (const QString& what : away)
            QVERIFY2(step(what), qPrintable(what));
        QVERIFY(Lifecycle::instance()->isInBackground());
        // Time moves only after all away steps have put the app in the background.
        m_clock.advance(kAway);
        QSignalSpy returned(m_app.get(), &AppDelegate::foregroundEntered);
        for (const QString& what : back) {
            // Checked before each back step: an earlier back step alone must not have ended the
            // time away while another away cause is still in force.
            QVERIFY(Lifecycle::instance()->isInBackground());
            QVERIFY2(step(what), qPrintable(what));
        }
        QVERIFY(waitFor([&] { return !returned.isEmpty(); }));
        QVERIFY(waitFor([&] { return lockOnTop(); }));
        draw(kPattern);
        QVERIFY(waitFor([] { return !lock()->isShown(); }));

        // A second round through a minimised window shows that no away cause is left over: another
        // ten minutes again ends with the lock.
        QVERIFY(step(QStringLiteral("minimise")));
        QVERIFY(Lifecycle::instance()->isInBackground());
        m_clock.advance(kAway);
        QVERIFY(step(QStringLiteral("restore")));
        QVERIFY(!Lifecycle::instance()->isInBackground());
        QVERIFY(waitFor([&] { return lockOnTop(); }));
        draw(kPattern);
        QVERIFY(waitFor([] { return !lock()->isShown(); }));
        QCOMPARE(UserInfoModel::defaultUser()->userPPU(), m_ticket);
    }

    // The session locked with no locker answering, ten minutes, then the first input in the window:
    // it only wakes the app. The key reaches no field under the lock, the click counts as no drawing
    // on the grid the return puts up; the lock waits on top with all its attempts.
    void inputThatEndsAwayOnlyWakes_data() {
        // Either a key press while a text field has focus, or a click at the grid's centre.
        QTest::addColumn<QString>("input");
        QTest::newRow("a key, a field focused") << "key";
        QTest::newRow("a click where the grid comes") << "click";
    }
    void inputThatEndsAwayOnlyWakes() {
        QFETCH(QString, input);
        platform::Defaults::setNumber(QLatin1String(LockRecords::kGesTureSwitchKey), 0);
        QVERIFY(waitFor([&] { return platform::SessionWatch::instance()->sessionPath() == m_sessionPath; }));
        // A pushed page with a focused line edit gives the key somewhere it could land if it were
        // not held back.
        auto* page = new platform::ViewController;
        home()->pushViewController(page, false);
        auto* field = new QLineEdit(page->view());
        field->setGeometry(10, 100, 200, 30);
        field->show();
        QSignalSpy entered(field, &QLineEdit::returnPressed);
        // The window is made active so the focus request takes; the wait confirms the field has
        // focus before going away.
        QApplication::setActiveWindow(m_app->window());
        field->setFocus();
        QVERIFY(waitFor([&] { return QApplication::focusWidget() == field; }));

        // Locking the session with no locker answering puts the app in the background; the checks
        // that follow rely on that.
        QVERIFY(step(QStringLiteral("lock")));
        QVERIFY(Lifecycle::instance()->isInBackground());
        m_clock.advance(kAway);
        QSignalSpy back(m_app.get(), &AppDelegate::foregroundEntered);
        QWindow* window = m_app->window()->windowHandle();
        // The filter is installed on the whole application only around the input, so it records
        // any widget that received the key or the click.
        WidgetInput reached;
        qApp->installEventFilter(&reached);
        if (input == u"key")
            QTest::keyClick(window, Qt::Key_2);
        else
            QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, m_gridCentre);
        qApp->removeEventFilter(&reached);
        // No widget received the input: it only brought the app back.
        QCOMPARE(reached.events, QStringList());
        QVERIFY(waitFor([&] { return !back.isEmpty() && lockOnTop(); }));
        QVERIFY(test::drainPostedEvents());
        // The field got no text and no return press, the prompt shows nothing, and no failure was
        // counted, so the lock still has all its attempts.
        QVERIFY(field->text().isEmpty());
        QVERIFY(entered.isEmpty());
        QCOMPARE(lock()->promptBoardLabel->text(), QString());
        QCOMPARE(LockRecords::failures(), 0);
        draw(kPattern);
        QVERIFY(waitFor([] { return !lock()->isShown(); }));
    }
};

VEXLO_TEST_MAIN(TestLockReturns)
#include "tst_lock_returns.moc"
