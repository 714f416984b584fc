// Registering as a user does it, against the sandbox with the real keyring: the SMS code read from
// the sandbox, the automatic sign-in with what was registered, a taken phone, the takeover from a
// web page, and the gesture change that still works after a registration.
#include "AccountFlow.h"

#include "account/RegisterViewController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationItem.h"
#include "web/WebViewController.h"

using namespace vexlo;

namespace {

// The password every registration in this suite submits; registerSignsInAtOnce checks that the
// sign-in after registering sends this value, read back through the sandbox's decrypt, even in the
// row where the password field is changed while the request is on its way.
const QString kRegistered = QStringLiteral("pass1234");

} // namespace

// Drives the registration screen through the shared AccountFlow, which holds the window, the
// sandbox and the request counts. The sandbox starts once for the whole case, while each test gets
// a fresh window from init and loses it in cleanup.
class RegisterTest : public QObject {
    Q_OBJECT
    test::AccountFlow m_flow;

    // The login screen's "注册" item, clicked.
    RegisterViewController* openRegistration() {
        // presentLogin can come back null; returning null here lets each caller's QVERIFY(screen)
        // report the failure instead of dereferencing it.
        LoginViewController* login = m_flow.presentLogin();
        if (!login)
            return nullptr;
        // The login screen's right bar item leads to registration, and its custom view is the
        // widget that takes the click.
        QWidget* item = login->navigationItem()->rightBarButtonItem()->customView();
        if (!item)
            return nullptr;
        QTest::mouseClick(item, Qt::LeftButton);
        // topScreen is asked for a RegisterViewController, so a click that left another screen on
        // top gives null here.
        return m_flow.topScreen<RegisterViewController>();
    }

    // Phone typed, SMS code asked for and read from the sandbox.
    bool askForCode(RegisterViewController* screen, const QString& phone, QString* code) {
        test::AccountFlow::typeInto(screen->mobileNumber, phone);
        // Checked after the phone is typed, so a button that takes no touches ends the helper with
        // false before any getcode request is sent.
        if (!test::AccountFlow::takesTouches(screen->getConfirmCode))
            return false;
        // Waiting for the getcode request means the sandbox has handed out a code before
        // lastSmsCode reads it.
        if (!m_flow.clickAndAwait(screen->getConfirmCode, QStringLiteral("/mobile/getcode")))
            return false;
        *code = m_flow.sandbox.lastSmsCode(phone);
        // An empty code means the sandbox holds none for this phone, and the helper treats that as
        // a failure.
        return !code->isEmpty();
    }

    // Opens a site page on the home tab (a page the home tab reloads after a registration).
    WebViewController* openHomePage() {
        WebViewController* page = WebViewController::openWebViewWithURL(
            m_flow.sandbox.url(QStringLiteral("www.vexlo.localhost"), QStringLiteral("/bridge/")),
            m_flow.tabStack(0)->topViewController());
        // The page is returned only once isFirstRequest has turned false, so a load still in
        // progress is not counted in the /bridge/ totals that callers compare against.
        if (!page || !test::waitUntil([page] { return !page->isFirstRequest(); }, test::AccountFlow::kWaitMs))
            return nullptr;
        return page;
    }

private slots:
    void initTestCase() { QVERIFY(m_flow.startOnce()); }
    void init() {
        m_flow.openWindow();
        // Clears the first-register flag so one test's "YES" does not leak into the next;
        // takenPhoneGetsTheServiceTip expects it empty.
        UserInfoModel::defaultUser()->setIsFirstRegister(QString());
        QVERIFY(QTest::qWaitForWindowExposed(m_flow.window.get()));
    }
    void cleanup() { m_flow.closeWindow(); }

    // Each row has its own phone, so the first row's registration cannot leave the second row's
    // phone taken.
    void registerSignsInAtOnce_data() {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("editWhileSent");
        QTest::newRow("fields kept") << "13912345601" << false;
        // The reply comes late; meanwhile the fields change. The sign-in still uses what was registered.
        QTest::newRow("fields edited while the reply is on its way") << "13912345602" << true;
    }
    void registerSignsInAtOnce() {
        QFETCH(QString, phone);
        QFETCH(bool, editWhileSent);
        QVERIFY(openHomePage());
        // Home page loads before registering; the reload check at the end needs the count to rise
        // above this.
        const int homeLoads = m_flow.requests(QStringLiteral("/bridge/"));

        RegisterViewController* screen = openRegistration();
        QVERIFY(screen);
        QCOMPARE(screen->title(), RegisterViewController::kTitle);
        QString code;
        QVERIFY(askForCode(screen, phone, &code));
        QVERIFY(!screen->tokencode().isEmpty());
        // The code reached the user only through the sandbox's own hook.
        QVERIFY(!m_flow.sandbox.requestsTo(QStringLiteral("/mobile/getcode")).isEmpty());
        QCOMPARE(m_flow.lastForm(QStringLiteral("/mobile/getcode")).value("codetype").toString(), QStringLiteral("1"));
        test::AccountFlow::typeInto(screen->confirmText, code);
        test::AccountFlow::typeInto(screen->passWord, kRegistered);
        QVERIFY(test::AccountFlow::takesTouches(screen->registerButton));

        if (editWhileSent)
            QVERIFY(m_flow.sandbox.setFault(QStringLiteral("/mobile/doreg"), {{"delayMs", 400}, {"times", 1}}));
        // The spy is made before the click so that an early loginFinished is not missed.
        QSignalSpy finished(LoginSequence::instance(), &LoginSequence::loginFinished);
        QTest::mouseClick(screen->registerButton, Qt::LeftButton);
        if (editWhileSent) {
            screen->mobileNumber->setText(QStringLiteral("13700000000"));
            screen->passWord->setText(QStringLiteral("changed99"));
        }
        QVERIFY(finished.wait(test::AccountFlow::kWaitMs));

        // The sign-in form must carry the registered phone and password, not the 13700000000 and
        // changed99 typed afterwards in the second row.
        const QJsonObject login = m_flow.lastForm(QStringLiteral("/login/dologin"));
        QCOMPARE(login.value("username").toString(), phone);
        QCOMPARE(m_flow.sandbox.decrypt(login.value("password").toString()), kRegistered);
        const QJsonObject registration = m_flow.lastForm(QStringLiteral("/mobile/doreg"));
        QCOMPARE(m_flow.sandbox.decrypt(registration.value("mobile").toString()), phone);
        QCOMPARE(registration.value("mobilecode").toString(), code);

        UserInfoModel* user = UserInfoModel::defaultUser();
        QCOMPARE(user->isFirstRegister(), QStringLiteral("YES"));
        QCOMPARE(user->userPhoneNumber(), phone);
        const QString ticket = user->userPPU();
        QVERIFY(!ticket.isEmpty());
        // The ticket reaches the keyring some time after loginFinished, hence the retrying
        // comparison.
        QTRY_COMPARE_WITH_TIMEOUT(test::AccountFlow::keyringTicket(), ticket, test::AccountFlow::kWaitMs);
        // The login screens are gone; a registration only reloads the home tab's page.
        QVERIFY(!m_flow.tabs->presentedViewController());
        QTRY_VERIFY_WITH_TIMEOUT(m_flow.requests(QStringLiteral("/bridge/")) > homeLoads, test::AccountFlow::kWaitMs);
        QVERIFY(!m_flow.settingScreenShown());
    }

    void pictureCodeAfterThePhonesCodeLimit() {
        const QString phone = QStringLiteral("13912345605");
        RegisterViewController* screen = openRegistration();
        QVERIFY(screen);
        QString code;
        // The first three code requests for one phone are answered with SMS codes; the fourth
        // below brings up the picture card instead.
        for (int i = 0; i < 3; ++i)
            QVERIFY(askForCode(screen, phone, &code));
        QVERIFY(m_flow.clickAndAwait(screen->getConfirmCode, QStringLiteral("/mobile/getcode")));
        QTRY_VERIFY_WITH_TIMEOUT(m_flow.shownPictureCard(), test::AccountFlow::kWaitMs);
        // The key is read only after the card is shown; the sandbox gives the picture answer for
        // that key.
        const QString key = LoginSequence::vcodekey();
        const QString picture = m_flow.sandbox.pictureCode(key);
        // Count taken before answering: answering the card must send exactly one more getcode
        // request.
        const int asked = m_flow.requests(QStringLiteral("/mobile/getcode"));
        m_flow.answerPictureCard();
        // Also waits for the loading view to go, so that the reply has been handled before the
        // form is read and the fields are typed.
        QTRY_VERIFY_WITH_TIMEOUT(m_flow.requests(QStringLiteral("/mobile/getcode")) == asked + 1 &&
                                     !platform::viewWithTag(m_flow.window.get(), ShowTipManager::kLoadingViewTag),
                                 test::AccountFlow::kWaitMs);
        const QJsonObject again = m_flow.lastForm(QStringLiteral("/mobile/getcode"));
        QCOMPARE(again.value("codetype").toString(), QStringLiteral("1"));
        // The retry carries the picture answer and its key along with the SMS code type.
        QCOMPARE(again.value("validcode").toString(), picture);
        QCOMPARE(again.value("vcodekey").toString(), key);
        QCOMPARE(again.value("validcodetype").toString(), QStringLiteral("180"));

        // The code of the last reply registers.
        test::AccountFlow::typeInto(screen->confirmText, m_flow.sandbox.lastSmsCode(phone));
        test::AccountFlow::typeInto(screen->passWord, kRegistered);
        QSignalSpy finished(LoginSequence::instance(), &LoginSequence::loginFinished);
        QTest::mouseClick(screen->registerButton, Qt::LeftButton);
        QVERIFY(finished.wait(test::AccountFlow::kWaitMs));
        QCOMPARE(UserInfoModel::defaultUser()->userPhoneNumber(), phone);
        QVERIFY(!m_flow.loginScreensShown());
    }

    void takenPhoneGetsTheServiceTip() {
        const QString phone = QStringLiteral("13912345603");
        RegisterViewController* screen = openRegistration();
        QVERIFY(screen);
        QString code;
        QVERIFY(askForCode(screen, phone, &code));
        // Someone else takes the phone before this registration arrives.
        QVERIFY(!m_flow.sandbox.makeTicket(phone, QStringLiteral("theirs123")).isEmpty());
        test::AccountFlow::typeInto(screen->confirmText, code);
        test::AccountFlow::typeInto(screen->passWord, kRegistered);
        // Tips are cleared so that the comparison sees only the tip from this doreg reply.
        m_flow.clearTips();
        QVERIFY(m_flow.clickAndAwait(screen->registerButton, QStringLiteral("/mobile/doreg")));
        QTRY_COMPARE(m_flow.tips(), QStringList{QStringLiteral("该手机号已注册")});
        // Posted events are drained first, so any queued navigation would already have moved the
        // top screen.
        QVERIFY(test::drainPostedEvents());
        QCOMPARE(m_flow.topScreen<RegisterViewController>(), screen);
        QVERIFY(UserInfoModel::defaultUser()->userPPU().isEmpty());
        QVERIFY(UserInfoModel::defaultUser()->isFirstRegister().isEmpty());
        // A refused registration must not go on to sign in.
        QCOMPARE(m_flow.requests(QStringLiteral("/login/dologin")), 0);

        // A new code for a taken phone is refused with the service's words as well.
        m_flow.clearTips();
        // The same phone, now taken, asks for a new code.
        QVERIFY(m_flow.clickAndAwait(screen->getConfirmCode, QStringLiteral("/mobile/getcode")));
        QTRY_COMPARE(m_flow.tips(), QStringList{QStringLiteral("该手机号已注册")});
    }

    void gestureChangeAfterRegistration() {
        // Signed up in this run: "isRegister" stays set until the next launch.
        const QString phone = QStringLiteral("13912345604");
        const QString password = QStringLiteral("secret88");
        // The account exists in the sandbox, and the user model is set as a registration would
        // leave it, without going through the register screen.
        QVERIFY(!m_flow.sandbox.makeTicket(phone, password).isEmpty());
        UserInfoModel::defaultUser()->setIsFirstRegister(QStringLiteral("YES"));
        UserInfoModel::defaultUser()->setUserPhoneNumber(phone);

        // The security screen's verify-login popup, asked for before a new pattern is drawn.
        auto* host = new LoginBaseViewController;
        // The host is pushed onto the home tab so the popup has a shown screen to appear in.
        m_flow.tabStack(0)->pushViewController(host, false);
        CallActivityView* popup = CallActivityView::showConfrimLoginActivityInViewController(host);
        QVERIFY(popup && popup->confirmView);
        QTest::keyClicks(popup->confirmView->loginPassword, password);
        QSignalSpy finished(LoginSequence::instance(), &LoginSequence::loginFinished);
        QTest::mouseClick(popup->confirmView->confirmButton, Qt::LeftButton);
        QVERIFY(finished.wait(test::AccountFlow::kWaitMs));
        // Only after the verify-login sign-in finishes does the setting screen come up.
        QTRY_VERIFY(m_flow.settingScreenShown());
    }

    void takeoverFromAPage_data() {
        QTest::addColumn<QString>("element");
        QTest::newRow("bridge action register") << "register";
        QTest::newRow("site path register") << "registerPage";
    }
    void takeoverFromAPage() {
        QFETCH(QString, element);
        WebViewController* page = openHomePage();
        QVERIFY(page);
        // Two screens: the tab's root and the page opened on it.
        QCOMPARE(m_flow.tabStack(0)->viewControllers().size(), 2);
        QVERIFY(test::clickElement(page->webView(), element));
        QTRY_VERIFY_WITH_TIMEOUT(m_flow.topScreen<RegisterViewController>(), test::AccountFlow::kWaitMs);
        const QList<platform::ViewController*> stack = m_flow.presentedStack()->viewControllers();
        // Login sits at the bottom of the presented stack with registration above it, and the home
        // tab is back to its root screen.
        QCOMPARE(stack.size(), 2);
        QVERIFY(qobject_cast<LoginViewController*>(stack.first()));
        QCOMPARE(m_flow.tabStack(0)->viewControllers().size(), 1);
        // "登录" goes back to the login screen, which logs out again.
        QWidget* item =
            m_flow.topScreen<RegisterViewController>()->navigationItem()->rightBarButtonItem()->customView();
        QTest::mouseClick(item, Qt::LeftButton);
        // The click brings the login screen back to the top.
        QVERIFY(m_flow.topScreen<LoginViewController>());
    }
};

VEXLO_WEB_TEST_MAIN(RegisterTest)
#include "tst_register.moc"
