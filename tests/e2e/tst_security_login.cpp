// The security screen against the sandbox, with the real keyring: changing a stored pattern after
// the login password has been proved again (right, wrong, too short, and through a picture code),
// and the two site rows. A picture of the screen goes to VEXLO_SCREENSHOT_DIR when it is
// set.
#include "account/CallActivityView.h"
#include "account/ConfirmView.h"
#include "account/LoginSequence.h"
#include "account/VerificationcodeView.h"
#include "base/session/LockRecords.h"
#include "base/session/UserInfoModel.h"
#include "base/uikit/ShowTipManager.h"
#include "base/uikit/TipHud.h"
#include "platform/core/AppConfig.h"
#include "platform/core/SecureStore.h"
#include "platform/ui/AppWindow.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/web/WebCookieSink.h"
#include "platform/web/WebUserAgent.h"
#include "security/PwdManageViewController.h"
#include "security/PwdTableViewCell.h"
#include "security/VXLockViewController.h"
#include "shell/TKTabBarController.h"
#include "support/SandboxProcess.h"
#include "support/Screenshot.h"
#include "support/TestSupport.h"
#include "support/WebPage.h"
#include "web/WebViewController.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QLineEdit>
#include <QtTest>

using namespace vexlo;

namespace {

const QString kPhone = QStringLiteral("13912340021");
const QString kPassword = QStringLiteral("right123");
constexpr int kWaitMs = test::kPageLoadMs;

} // namespace

// Each test starts from the state init builds: the ticket and the pattern "0124" stored, and the
// security screen pushed onto the second tab in a fresh window. Cleanup tears that window down, so
// no data row sees another row's cards, huds or lock screen.
class TestSecurityLogin : public QObject {
    Q_OBJECT
    test::SandboxProcess m_sandbox;
    // The window is owned here. The tab bar and the screen are held through QPointer, so a use
    // after those objects are deleted reads null rather than a dangling pointer.
    std::unique_ptr<platform::PhoneWindow> m_window;
    QPointer<TKTabBarController> m_tabs;
    QPointer<PwdManageViewController> m_screen;
    QString m_ticket;

    // The tab at index 1 is the one init selects and pushes the screen onto; qobject_cast gives
    // null if that tab is not a navigation controller.
    platform::NavigationController* accountStack() const {
        return qobject_cast<platform::NavigationController*>(m_tabs->viewControllers().at(1));
    }
    // Detail texts of every hud currently in this window; the tests compare against a one-element
    // list, so exactly one tip is expected at a time.
    QStringList tips() const {
        QStringList texts;
        for (TipHud* hud : TipHud::hudsInView(m_window.get()))
            texts << hud->detailsText();
        return texts;
    }
    // The verify-login card counts as open only while a CallActivityView child of the screen is
    // visible and holds a confirmView; a hidden layer reads as closed, which is how "the card
    // closes at once" is checked.
    CallActivityView* confirmLayer() const {
        auto* layer = m_screen ? m_screen->view()->findChild<CallActivityView*>() : nullptr;
        return layer && layer->isVisible() && layer->confirmView ? layer : nullptr;
    }
    // The shared default CallActivityView counts as the picture-code card only while it is
    // parented to this window and visible.
    CallActivityView* pictureLayer() const {
        CallActivityView* layer = CallActivityView::defaultCallActivityView();
        return layer->parentWidget() == m_window.get() && layer->isVisible() ? layer : nullptr;
    }
    // True only while the lock screen is up in its setting mode, asking for a new pattern rather
    // than checking the stored one.
    bool settingShown() const {
        auto* lock = VXLockViewController::existing();
        return lock && lock->isShown() && lock->isSettingPassword();
    }
    // Counts the /login/dologin requests the sandbox has logged since init's clearLog.
    int logins() { return int(m_sandbox.requestsTo(QStringLiteral("/login/dologin")).size()); }

    // The gesture row with a pattern stored: the verify-login card, the password typed and confirmed.
    void confirmPassword(const QString& password) {
        // Row 2 is the gesture row (init checks it is a PwdTableViewCell); with a pattern stored,
        // tapping it opens the verify-login card.
        QTest::mouseClick(m_screen->cellForRow(2), Qt::LeftButton);
        CallActivityView* layer = confirmLayer();
        QVERIFY(layer);
        QCOMPARE(layer->confirmView->phoneLabel->text(), kPhone);
        QTest::mouseClick(layer->confirmView->loginPassword, Qt::LeftButton);
        QTest::keyClicks(layer->confirmView->loginPassword, password);
        QTest::mouseClick(layer->confirmView->confirmButton, Qt::LeftButton);
    }

private slots:
    // The real keyring backend is chosen once for all tests, and the ticket is made once and
    // stored again by every init.
    void initTestCase() {
        platform::SecureStore::useKeychainBackend();
        QVERIFY(m_sandbox.start());
        ShowTipManager::installRequestHooks();
        platform::WebCookieSink::install();
        platform::WebUserAgent::install();
        m_ticket = m_sandbox.makeTicket(kPhone, kPassword);
        QVERIFY(!m_ticket.isEmpty());
    }

    // The log is cleared so logins() counts from zero, and login failures go back to 0 so the 3
    // set by the picture-code test does not carry over.
    void init() {
        m_sandbox.clearLog();
        QVERIFY(m_sandbox.setLoginFailures(kPhone, 0));
        UserInfoModel* user = UserInfoModel::defaultUser();
        user->setUserPhoneNumber(kPhone);
        // Set to "NO" so each test can check afterwards that the flag is still, or again, "NO".
        user->setIsModifyPassword(QStringLiteral("NO"));
        bool stored = false;
        user->setUserPPU(m_ticket, [&](bool) { stored = true; });
        QTRY_VERIFY_WITH_TIMEOUT(stored, kWaitMs);
        stored = false;
        // The stored pattern makes the record Present, so the gesture row asks for the login
        // password before any new pattern; stored is only set on success here.
        LockRecords::store(QStringLiteral("0124"), [&](bool ok) { stored = ok; });
        QTRY_VERIFY_WITH_TIMEOUT(stored, kWaitMs);

        m_window = std::make_unique<platform::PhoneWindow>();
        m_tabs = new TKTabBarController;
        // Registered as current before it becomes the window's root, and unregistered in cleanup
        // before the window goes.
        TKTabBarController::setCurrent(m_tabs);
        m_window->setRootViewController(m_tabs);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_tabs->setSelectedIndex(1);
        m_screen = new PwdManageViewController;
        accountStack()->pushViewController(m_screen, false);
        // Guards the row numbering that confirmPassword and siteRows rely on.
        QCOMPARE(qobject_cast<PwdTableViewCell*>(m_screen->cellForRow(2)) != nullptr, true);
    }

    void cleanup() {
        // Detached first, because pictureLayer shows this shared view can be parented to the
        // window that is deleted below.
        CallActivityView::defaultCallActivityView()->removeFromSuperview();
        if (auto* lock = VXLockViewController::existing(); lock && lock->isShown())
            lock->dismissViewController();
        TKTabBarController::setCurrent(nullptr);
        m_window->setRootViewController(nullptr);
        m_window.reset();
        // Posted events run first and then deferred deletes, so objects released with deleteLater
        // are gone before the next init builds a new window.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void screenshot() {
        const QSize size = platform::AppWindow::screenSize();
        // The file name carries the screen size; a 390 by 844 screen gives
        // security-screen-390x844.png.
        QVERIFY(test::saveScreenshot(m_window.get(),
                                     QStringLiteral("security-screen-%1x%2.png").arg(size.width()).arg(size.height())));
    }

    // Per row: the password typed, whether a login request goes out, the single tip expected
    // (empty when none), and whether the setting screen follows.
    void verifyLogin_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<bool>("setting");
        QTest::newRow("right password: the setting screen") << kPassword << true << QString() << true;
        QTest::newRow("wrong password: the service's tip, nothing changes")
            << QStringLiteral("wrong123") << true << QStringLiteral("用户名或密码错误") << false;
        // Five characters are refused on the device with CallActivityView's own tip, before any
        // request.
        QTest::newRow("five characters: refused before sending")
            << QStringLiteral("abcde") << false << CallActivityView::kWrongPasswordTip << false;
    }
    void verifyLogin() {
        QFETCH(QString, password);
        QFETCH(bool, sent);
        QFETCH(QString, tip);
        QFETCH(bool, setting);
        // The spy exists before the click, so a loginFinished that arrives quickly is still
        // counted.
        QSignalSpy finished(LoginSequence::instance(), &LoginSequence::loginFinished);
        confirmPassword(password);
        if (!sent) {
            QCOMPARE(tips(), QStringList{tip});
            QVERIFY(confirmLayer());
            // Pending events are drained before counting, so a send deferred through the event
            // loop would still show as a login.
            QVERIFY(test::drainPostedEvents());
            QCOMPARE(logins(), 0);
            QCOMPARE(UserInfoModel::defaultUser()->isModifyPassword(), QStringLiteral("NO"));
            return;
        }
        // The card closes at once, before the reply.
        QVERIFY(!confirmLayer());
        // Exactly one login request for one confirmation.
        QTRY_COMPARE_WITH_TIMEOUT(logins(), 1, kWaitMs);
        const QJsonObject form =
            m_sandbox.requestsTo(QStringLiteral("/login/dologin")).last().toObject().value("form").toObject();
        QCOMPARE(form.value("username").toString(), kPhone);
        // On success only a non-empty ticket is required below, while the wrong-password branch
        // requires m_ticket unchanged.
        if (setting) {
            QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kWaitMs);
            QTRY_VERIFY_WITH_TIMEOUT(settingShown(), kWaitMs);
            // Presented from the window's root; the flag was used up, the old pattern removed.
            QVERIFY(m_tabs->presentedViewController());
            QCOMPARE(UserInfoModel::defaultUser()->isModifyPassword(), QStringLiteral("NO"));
            QCOMPARE(LockRecords::record(), LockRecords::Record::Absent);
            QVERIFY(!UserInfoModel::defaultUser()->userPPU().isEmpty());
        } else {
            // Waited for, since this tip comes with the service's reply.
            QTRY_COMPARE_WITH_TIMEOUT(tips(), QStringList{tip}, kWaitMs);
            QVERIFY(test::drainPostedEvents());
            QVERIFY(!settingShown());
            QCOMPARE(finished.size(), 0);
            QCOMPARE(LockRecords::record(), LockRecords::Record::Present);
            QCOMPARE(UserInfoModel::defaultUser()->userPPU(), m_ticket);
            // The security screen is still on top of the account stack.
            QCOMPARE(accountStack()->topViewController(), m_screen.data());
        }
    }

    // A picture code asked for: the card over the window, and the code typed sends the login again
    // from this screen, which then asks for the new pattern.
    void pictureCodeRepeatsTheLogin() {
        // The sandbox is told this phone has 3 failed logins, and the first login then brings up
        // the picture-code card instead of finishing.
        QVERIFY(m_sandbox.setLoginFailures(kPhone, 3));
        confirmPassword(kPassword);
        QTRY_VERIFY_WITH_TIMEOUT(pictureLayer(), kWaitMs);
        QCOMPARE(logins(), 1);
        VerificationcodeView* card = VerificationcodeView::defaultVerificationCode();
        // The card belongs to the security screen, so the retried login is sent from this screen.
        QCOMPARE(card->displayController(), m_screen.data());
        QSignalSpy finished(LoginSequence::instance(), &LoginSequence::loginFinished);
        // The code is read from the sandbox for the key the login sequence holds.
        QTest::keyClicks(card->verificationcodeText, m_sandbox.pictureCode(LoginSequence::vcodekey()));
        QTest::mouseClick(card->confirmButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kWaitMs);
        QCOMPARE(logins(), 2);
        const QJsonObject form =
            m_sandbox.requestsTo(QStringLiteral("/login/dologin")).last().toObject().value("form").toObject();
        QCOMPARE(form.value("username").toString(), kPhone);
        // The retried form is checked for codetype "0" as well as the username.
        QCOMPARE(form.value("codetype").toString(), QStringLiteral("0"));
        QTRY_VERIFY_WITH_TIMEOUT(settingShown(), kWaitMs);
        QCOMPARE(UserInfoModel::defaultUser()->isModifyPassword(), QStringLiteral("NO"));
    }

    void siteRows_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("path");
        QTest::newRow("login password") << 0 << "/modifypwd";
        QTest::newRow("trade password") << 1 << "/cfpassword/tomodify";
    }
    void siteRows() {
        QFETCH(int, row);
        QFETCH(QString, path);
        QTest::mouseClick(m_screen->cellForRow(row), Qt::LeftButton);
        auto* page = qobject_cast<WebViewController*>(accountStack()->topViewController());
        QVERIFY(page);
        // The page opens exactly the web base URL plus the row's path, for example the base
        // followed by "/modifypwd" for row 0.
        QCOMPARE(page->URL(), platform::AppConfig::webBaseUrl() + path);
    }
};

VEXLO_WEB_TEST_MAIN(TestSecurityLogin)
#include "tst_security_login.moc"
