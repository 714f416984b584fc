// The gesture lock across launches, with the real keyring and the sandbox: a first sign-in asks for
// a pattern, the next launch asks for it, five wrong drawings end the session, and a relaunch gives
// no attempts back. A launch is a new AppDelegate after the secure store has forgotten what it
// loaded. Pictures of the screens go to VEXLO_SCREENSHOT_DIR when it is set.
#include "account/LoginSequence.h"
#include "account/LoginViewController.h"
#include "account/ReLoginView.h"
#include "base/session/LockRecords.h"
#include "base/session/UserInfoModel.h"
#include "platform/core/Biometrics.h"
#include "platform/core/CookieStore.h"
#include "platform/core/SecureStore.h"
#include "platform/ui/AppWindow.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/TabBar.h"
#include "security/AppLock.h"
#include "security/VXLockView.h"
#include "security/VXLockViewController.h"
#include "shell/AppDelegate.h"
#include "shell/TKTabBarController.h"
#include "support/FakeFprintd.h"
#include "support/SandboxProcess.h"
#include "support/Screenshot.h"
#include "support/TestSupport.h"
#include "support/WebPage.h"
#include "web/WebViewController.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QtTest>

using namespace vexlo;

namespace {

const QString kPhone = QStringLiteral("13912340011");
const QString kPassword = QStringLiteral("right123");
const QString kPattern = QStringLiteral("01258");
constexpr int kWaitMs = test::kPageLoadMs;

void sendMouse(QWidget* w, QEvent::Type type, const QPointF& pos) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

VXLockViewController* lock() {
    return VXLockViewController::existing();
}

bool lockShown(bool setting) {
    return lock() && lock()->isShown() && lock()->isSettingPassword() == setting && lock()->lockView &&
           lock()->lockView->acceptsTouches();
}

QString prompt() {
    return lock() && lock()->promptBoardLabel ? lock()->promptBoardLabel->text() : QString();
}

// What a new process would read from the keyring for `key` (the run's memory is forgotten and read
// again, so call it only between launches).
std::optional<QString> keyringValue(const QString& key) {
    platform::SecureStore::forgetLoaded();
    bool loaded = false;
    platform::SecureStore::preload({key}, [&loaded] { loaded = true; });
    test::waitUntil([&loaded] { return loaded; }, kWaitMs);
    if (platform::SecureStore::state(key) == platform::SecureStore::State::Known)
        return platform::SecureStore::value(key);
    if (platform::SecureStore::state(key) == platform::SecureStore::State::NotFound)
        return QString();
    return std::nullopt;
}

} // namespace

class TestGestureLockFlow : public QObject {
    Q_OBJECT
    test::SandboxProcess m_sandbox;
    // A system bus with no fingerprint service: the launch's fingerprint step finds none.
    std::unique_ptr<test::PrivateBus> m_bus;
    std::unique_ptr<AppDelegate> m_app;

    TKTabBarController* tabs() const { return TKTabBarController::current(); }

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
    // A wrong drawing, then the grid back from its error display.
    void drawWrong() {
        QTRY_VERIFY(lock()->lockView->acceptsTouches());
        draw(QStringLiteral("8765"));
    }

    void endApp() {
        if (lock() && lock()->isShown())
            lock()->dismissViewController();
        m_app.reset();
        // The window's screens are let go through the main queue: gone before the engine ends.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Ends the running app, if any, and starts it again as a new process would.
    void launch() {
        endApp();
        platform::SecureStore::forgetLoaded();
        m_app = std::make_unique<AppDelegate>();
        QSignalSpy continued(m_app.get(), &AppDelegate::launchContinued);
        QVERIFY(m_app->didFinishLaunchingWithOptions({}));
        QVERIFY(continued.wait(kWaitMs));
    }

    LoginViewController* presentedLogin() const {
        platform::ViewController* top = tabs();
        while (top && top->presentedViewController())
            top = top->presentedViewController();
        auto* navigation = qobject_cast<platform::NavigationController*>(top);
        return navigation ? qobject_cast<LoginViewController*>(navigation->topViewController()) : nullptr;
    }

    void signIn(LoginViewController* login) {
        QVERIFY(login);
        login->userNameLabel->setText(kPhone);
        login->passwordLabel->clear();
        QTest::mouseClick(login->passwordLabel, Qt::LeftButton);
        QTest::keyClicks(login->passwordLabel, kPassword);
        QTest::mouseClick(login->loginButton, Qt::LeftButton);
    }

    // Waits for the earlier keyring writes of this run: the keyring answers them in order.
    void flushKeyring() {
        bool done = false;
        LockRecords::setFailures(LockRecords::failures(), [&done](bool) { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, kWaitMs);
    }

    ReLoginView* reloginCard() const {
        auto* card = lock() ? lock()->view()->findChild<ReLoginView*>() : nullptr;
        return card && card->isVisible() ? card : nullptr;
    }

    void saveShot(const QString& name) {
        const QSize size = platform::AppWindow::screenSize();
        QVERIFY(test::saveScreenshot(m_app->window(),
                                     QStringLiteral("%1-%2x%3.png").arg(name).arg(size.width()).arg(size.height())));
    }

    // From a signed-out app: the account tab's login, then the setting screen; a three-point
    // drawing is refused before the pattern is drawn twice.
    void signInAndSetPattern(bool shot) {
        tabs()->setSelectedIndex(1);
        QTRY_VERIFY_WITH_TIMEOUT(presentedLogin(), kWaitMs);
        signIn(presentedLogin());
        QTRY_VERIFY_WITH_TIMEOUT(lockShown(true), kWaitMs);
        QCOMPARE(prompt(), VXLockViewController::kSettingPrompt);
        if (shot)
            saveShot(QStringLiteral("gesture-setting"));
        draw(QStringLiteral("012"));
        QCOMPARE(prompt(), VXLockView::kTooShortNotice);
        QVERIFY(lock()->lockView->isFirst());
        draw(kPattern);
        QCOMPARE(prompt(), VXLockView::kDrawAgainNotice);
        // The first drawing is held in memory only.
        QCOMPARE(LockRecords::record(), LockRecords::Record::Absent);
        draw(kPattern);
        QTRY_VERIFY_WITH_TIMEOUT(!lock()->isShown(), kWaitMs);
        QCOMPARE(LockRecords::record(), LockRecords::Record::Present);
    }

private slots:
    void initTestCase() {
        platform::SecureStore::useKeychainBackend();
        m_bus = std::make_unique<test::PrivateBus>();
        QVERIFY(!m_bus->address().isEmpty());
        qputenv(platform::Biometrics::kBusOverrideVariable, m_bus->address().toUtf8());
        QVERIFY(m_sandbox.start());
        QVERIFY(!m_sandbox.makeTicket(kPhone, kPassword).isEmpty());
        UserInfoModel::clearUserLoginInfoPPUAndCookie();
    }

    void cleanupTestCase() { endApp(); }

    // Every case starts from no running app, signed out, with no pattern and no count in the keyring,
    // whatever the case before it left; one that needs a pattern sets it itself.
    void init() {
        endApp();
        for (const QString& key : {QStringLiteral("ppu"), QLatin1String(LockRecords::kRecordPrefix) + kPhone,
                                   QLatin1String(LockRecords::kFailuresPrefix) + kPhone}) {
            bool removed = false;
            platform::SecureStore::remove(key, [&removed](auto&&...) { removed = true; });
            QTRY_VERIFY_WITH_TIMEOUT(removed, kWaitMs);
            QCOMPARE(keyringValue(key), std::optional<QString>(QString()));
        }
        UserInfoModel::clearUserLoginInfoPPUAndCookie();
    }

    void firstSignInSetsThePatternTheNextLaunchAsksForIt() {
        launch();
        // Signed out: nothing locks.
        QVERIFY(!lock() || !lock()->isShown());
        signInAndSetPattern(true);
        flushKeyring();
        m_app.reset();

        // The keyring holds a verifier, never the pattern.
        const std::optional<QString> stored = keyringValue(QLatin1String(LockRecords::kRecordPrefix) + kPhone);
        QVERIFY(stored && !stored->isEmpty());
        QVERIFY(!stored->contains(kPattern));

        launch();
        QTRY_VERIFY_WITH_TIMEOUT(lockShown(false), kWaitMs);
        drawWrong();
        QCOMPARE(prompt(), VXLockViewController::kAttemptsLeftPrompt.arg(4));
        saveShot(QStringLiteral("gesture-verify-error"));
        QTRY_VERIFY(lock()->lockView->acceptsTouches());
        draw(kPattern);
        QTRY_VERIFY_WITH_TIMEOUT(!lock()->isShown(), kWaitMs);
        QVERIFY(!presentedLogin());
        QVERIFY(!UserInfoModel::defaultUser()->userPPU().isEmpty());
        // The right pattern gave the attempts back.
        QCOMPARE(LockRecords::failures(), 0);
    }

    // Two wrong drawings, then "使用账户登录": a new sign-in gives the attempts back, and with the
    // pattern still stored it asks for no new one.
    void aNewSignInGivesAttemptsBack() {
        launch();
        signInAndSetPattern(false);
        flushKeyring();
        launch();
        QTRY_VERIFY_WITH_TIMEOUT(lockShown(false), kWaitMs);
        drawWrong();
        drawWrong();
        QCOMPARE(prompt(), VXLockViewController::kAttemptsLeftPrompt.arg(3));
        QTest::mouseClick(lock()->accountLoginLabel, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(presentedLogin(), kWaitMs);
        QSignalSpy finished(LoginSequence::instance(), &LoginSequence::loginFinished);
        signIn(presentedLogin());
        QVERIFY(finished.wait(kWaitMs));
        QVERIFY(!lock()->isShown());
        QCOMPARE(LockRecords::failures(), 0);
        flushKeyring();

        launch();
        QTRY_VERIFY_WITH_TIMEOUT(lockShown(false), kWaitMs);
        QCOMPARE(prompt(), QString());
        draw(kPattern);
        QTRY_VERIFY_WITH_TIMEOUT(!lock()->isShown(), kWaitMs);
    }

    void fiveWrongDrawingsEndTheSession() {
        launch();
        signInAndSetPattern(false);
        flushKeyring();
        launch();
        QTRY_VERIFY_WITH_TIMEOUT(lockShown(false), kWaitMs);
        // A site page under the lock, which the closing lock asks to reload.
        auto* home = qobject_cast<platform::NavigationController*>(tabs()->viewControllers().first());
        const QPointer<WebViewController> page = WebViewController::openWebViewWithURL(
            m_sandbox.url(QStringLiteral("www.vexlo.localhost"), "/bridge/"), home->viewControllers().first());
        // Its first load, asked while signed in, may carry the ticket: it must be done before the
        // drawings, or a busy engine sends it after the fifth and the check below reads it as a leak.
        QTRY_VERIFY_WITH_TIMEOUT(page && !page->isFirstRequest(), kWaitMs);
        for (int left = 4; left >= 1; --left) {
            drawWrong();
            QCOMPARE(prompt(), VXLockViewController::kAttemptsLeftPrompt.arg(left));
        }
        QVERIFY(!reloginCard());
        m_sandbox.clearLog();
        drawWrong();
        QTRY_VERIFY(reloginCard());
        // The session is over at once: ticket, cookies and record gone, the grid takes nothing.
        QVERIFY(UserInfoModel::defaultUser()->userPPU().isEmpty());
        QCOMPARE(LockRecords::record(), LockRecords::Record::Absent);
        for (const QNetworkCookie& cookie : platform::CookieStore::allCookies())
            QVERIFY(cookie.name() != "PPU");
        QVERIFY(!lock()->lockView->acceptsTouches());
        saveShot(QStringLiteral("gesture-relogin"));

        QTest::mouseClick(reloginCard()->reloginButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(presentedLogin(), kWaitMs);
        QVERIFY(!lock()->isShown());
        // Nothing asked for since the fifth drawing (the page under the lock included) carried a ticket.
        QVERIFY(test::drainPostedEvents());
        for (const QJsonValue& entry : m_sandbox.requestLog()) {
            QVERIFY(test::logHeader(entry.toObject(), QStringLiteral("PPU")).isEmpty());
            QVERIFY(!test::logHeader(entry.toObject(), QStringLiteral("Cookie")).contains(QLatin1String("PPU=")));
        }

        // Gone from the keyring too, as the next launch finds it.
        flushKeyring();
        m_app.reset();
        QCOMPARE(keyringValue(QStringLiteral("ppu")), std::optional<QString>(QString()));
        QCOMPARE(keyringValue(QLatin1String(LockRecords::kRecordPrefix) + kPhone), std::optional<QString>(QString()));
    }

    void aRelaunchGivesNoAttemptsBack() {
        launch();
        signInAndSetPattern(false);
        flushKeyring();
        launch();
        QTRY_VERIFY_WITH_TIMEOUT(lockShown(false), kWaitMs);
        for (int i = 0; i < 3; ++i)
            drawWrong();
        QCOMPARE(prompt(), VXLockViewController::kAttemptsLeftPrompt.arg(2));
        flushKeyring();

        launch();
        QTRY_VERIFY_WITH_TIMEOUT(lockShown(false), kWaitMs);
        QCOMPARE(prompt(), VXLockViewController::kAttemptsLeftPrompt.arg(2));
        drawWrong();
        QCOMPARE(prompt(), VXLockViewController::kAttemptsLeftPrompt.arg(1));
        drawWrong();
        QTRY_VERIFY(reloginCard());
        QVERIFY(UserInfoModel::defaultUser()->userPPU().isEmpty());
    }

    // Signed-in pages on both tabs, then the lock after ten minutes away hands over to the login, by
    // its link or by the card after five wrong drawings. The login's close item leaves for the home
    // tab; a tap on "帐户" then finds the account tab's root, which asks for the login again, and no
    // page that was loaded with the ticket is left on either tab.
    void leavingTheLockForTheLoginResetsTheTabs_data() {
        QTest::addColumn<bool>("relogin");
        QTest::newRow("account login link") << false;
        QTest::newRow("relogin card") << true;
    }
    void leavingTheLockForTheLoginResetsTheTabs() {
        QFETCH(bool, relogin);
        launch();
        signInAndSetPattern(false);
        flushKeyring();
        QList<QPointer<WebViewController>> pages;
        for (int tab : {0, 1}) {
            auto* stack = qobject_cast<platform::NavigationController*>(tabs()->viewControllers().at(tab));
            QVERIFY(stack);
            tabs()->setSelectedIndex(tab);
            pages.append(WebViewController::openWebViewWithURL(
                m_sandbox.url(QStringLiteral("www.vexlo.localhost"), "/bridge/"), stack->viewControllers().first()));
            QTRY_VERIFY_WITH_TIMEOUT(pages.last() && !pages.last()->isFirstRequest(), kWaitMs);
            QCOMPARE(stack->topViewController(), pages.last().data());
        }

        AppLock::applicationWillEnterForeground(AppLock::kRelockAfterMs);
        QTRY_VERIFY_WITH_TIMEOUT(lockShown(false), kWaitMs);
        if (relogin) {
            for (int i = 0; i < LockRecords::kMaxAttempts; ++i)
                drawWrong();
            QTRY_VERIFY(reloginCard());
            QTest::mouseClick(reloginCard()->reloginButton, Qt::LeftButton);
        } else {
            QTest::mouseClick(lock()->accountLoginLabel, Qt::LeftButton);
        }
        QTRY_VERIFY_WITH_TIMEOUT(presentedLogin(), kWaitMs);
        QVERIFY(!lock()->isShown());

        auto* close = presentedLogin()->navigationItem()->leftBarButtonItem();
        QVERIFY(close && close->customView());
        QTest::mouseClick(close->customView(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!tabs()->presentedViewController(), kWaitMs);
        QTest::mouseClick(tabs()->tabBar()->button(1), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(presentedLogin(), kWaitMs);
        for (int tab : {0, 1}) {
            auto* stack = qobject_cast<platform::NavigationController*>(tabs()->viewControllers().at(tab));
            QCOMPARE(stack->viewControllers().size(), 1);
        }
        QVERIFY(test::drainPostedEvents());
        for (const auto& page : pages)
            QVERIFY(!page);
    }
};

VEXLO_WEB_TEST_MAIN(TestGestureLockFlow)
#include "tst_gesture_lock_flow.moc"
