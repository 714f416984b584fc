// Signing in with an SMS code as a user does it, against the sandbox with the real keyring: a plain
// sign-in, one after the phone's code limit (picture code, then a new SMS code), the picture code
// the login itself asks for, whose confirm sends a new code request rather than a login, and code
// requests that keep their token while a login or an older request's picture demand comes between.
#include "AccountFlow.h"

#include "account/ConformCodeLoginViewController.h"

using namespace vexlo;

class SmsLoginTest : public QObject {
    Q_OBJECT
    test::AccountFlow m_flow;

    // An account, the login screen, and "手机动态码登录" clicked; the phone typed in.
    ConformCodeLoginViewController* openSmsLogin(const QString& phone) {
        if (m_flow.sandbox.makeTicket(phone, QStringLiteral("whatever1")).isEmpty())
            return nullptr;
        LoginViewController* login = m_flow.presentLogin();
        if (!login)
            return nullptr;
        QTest::mouseClick(login->bindingButton, Qt::LeftButton);
        ConformCodeLoginViewController* screen = m_flow.topScreen<ConformCodeLoginViewController>();
        if (screen)
            test::AccountFlow::typeInto(screen->teleponeNumber, phone);
        return screen;
    }

    bool askForCode(ConformCodeLoginViewController* screen) {
        return m_flow.clickAndAwait(screen->getConfirmCode, QStringLiteral("/mobile/getcode"));
    }

    // Types the code, signs in, and waits for the end of the sequence.
    bool signIn(ConformCodeLoginViewController* screen, const QString& code) {
        test::AccountFlow::typeInto(screen->conformCodeText, code);
        if (!test::AccountFlow::takesTouches(screen->conformLoginButton))
            return false;
        QSignalSpy finished(LoginSequence::instance(), &LoginSequence::loginFinished);
        QTest::mouseClick(screen->conformLoginButton, Qt::LeftButton);
        return finished.wait(test::AccountFlow::kWaitMs);
    }

    void verifySignedIn(const QString& phone) {
        const QString ticket = UserInfoModel::defaultUser()->userPPU();
        QVERIFY(!ticket.isEmpty());
        QCOMPARE(UserInfoModel::defaultUser()->userPhoneNumber(), phone);
        QTRY_COMPARE_WITH_TIMEOUT(test::AccountFlow::keyringTicket(), ticket, test::AccountFlow::kWaitMs);
        QVERIFY(!m_flow.loginScreensShown());
        QTRY_VERIFY(m_flow.settingScreenShown());
    }

private slots:
    void initTestCase() { QVERIFY(m_flow.startOnce()); }
    void init() {
        m_flow.openWindow();
        QVERIFY(QTest::qWaitForWindowExposed(m_flow.window.get()));
    }
    void cleanup() { m_flow.closeWindow(); }

    void signInWithAnSmsCode() {
        const QString phone = QStringLiteral("13912345801");
        ConformCodeLoginViewController* screen = openSmsLogin(phone);
        QVERIFY(screen);
        QCOMPARE(screen->title(), ConformCodeLoginViewController::kTitle);
        QVERIFY(askForCode(screen));
        const QJsonObject asked = m_flow.lastForm(QStringLiteral("/mobile/getcode"));
        QCOMPARE(asked.value("codetype").toString(), QStringLiteral("0"));
        QCOMPARE(asked.value("voicetype").toString(), QStringLiteral("0"));
        QVERIFY(!asked.contains("validcode"));
        const QString code = m_flow.sandbox.lastSmsCode(phone);
        QVERIFY(signIn(screen, code));

        const QJsonObject sent = m_flow.lastForm(QStringLiteral("/mobile/login"));
        QCOMPARE(m_flow.sandbox.decrypt(sent.value("mobile").toString()), phone);
        QCOMPARE(sent.value("mobilecode").toString(), code);
        QVERIFY(!sent.value("tokencode").toString().isEmpty());
        verifySignedIn(phone);
    }

    void signInAfterThePhonesCodeLimit() {
        const QString phone = QStringLiteral("13912345802");
        ConformCodeLoginViewController* screen = openSmsLogin(phone);
        QVERIFY(screen);
        // Every tap sends a new request: the sandbox sends three codes, then wants a picture code.
        for (int i = 0; i < 3; ++i)
            QVERIFY(askForCode(screen));
        QVERIFY(!m_flow.shownPictureCard());
        QVERIFY(askForCode(screen));
        QTRY_VERIFY_WITH_TIMEOUT(m_flow.shownPictureCard(), test::AccountFlow::kWaitMs);

        const QString key = LoginSequence::vcodekey();
        const QString picture = m_flow.sandbox.pictureCode(key);
        const int asked = m_flow.requests(QStringLiteral("/mobile/getcode"));
        m_flow.answerPictureCard();
        QTRY_VERIFY_WITH_TIMEOUT(m_flow.requests(QStringLiteral("/mobile/getcode")) == asked + 1 &&
                                     !platform::viewWithTag(m_flow.window.get(), ShowTipManager::kLoadingViewTag),
                                 test::AccountFlow::kWaitMs);
        QVERIFY(!m_flow.shownPictureCard());
        const QJsonObject again = m_flow.lastForm(QStringLiteral("/mobile/getcode"));
        QCOMPARE(again.value("validcodetype").toString(), QStringLiteral("180"));
        QCOMPARE(again.value("validcode").toString(), picture);
        QCOMPARE(again.value("vcodekey").toString(), key);
        QCOMPARE(again.value("codetype").toString(), QStringLiteral("0"));

        QVERIFY(signIn(screen, m_flow.sandbox.lastSmsCode(phone)));
        verifySignedIn(phone);
    }

    void gatedLoginAsksForANewCode() {
        const QString phone = QStringLiteral("13912345803");
        ConformCodeLoginViewController* screen = openSmsLogin(phone);
        QVERIFY(screen);
        QVERIFY(askForCode(screen));
        const QString code = m_flow.sandbox.lastSmsCode(phone);
        const QString wrong = code == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
        test::AccountFlow::typeInto(screen->conformCodeText, wrong);
        for (int i = 0; i < 3; ++i) {
            m_flow.clearTips();
            QVERIFY(m_flow.clickAndAwait(screen->conformLoginButton, QStringLiteral("/mobile/login")));
            QTRY_COMPARE(m_flow.tips(), QStringList{QStringLiteral("短信验证码错误")});
        }
        // Now the service wants a picture code, even with the right SMS code.
        test::AccountFlow::typeInto(screen->conformCodeText, code);
        QVERIFY(m_flow.clickAndAwait(screen->conformLoginButton, QStringLiteral("/mobile/login")));
        QTRY_VERIFY_WITH_TIMEOUT(m_flow.shownPictureCard(), test::AccountFlow::kWaitMs);

        // The card's confirm asks for a new SMS code; it does not repeat the login.
        const int logins = m_flow.requests(QStringLiteral("/mobile/login"));
        const int asked = m_flow.requests(QStringLiteral("/mobile/getcode"));
        m_flow.answerPictureCard();
        QTRY_VERIFY_WITH_TIMEOUT(m_flow.requests(QStringLiteral("/mobile/getcode")) == asked + 1 &&
                                     !platform::viewWithTag(m_flow.window.get(), ShowTipManager::kLoadingViewTag),
                                 test::AccountFlow::kWaitMs);
        QCOMPARE(m_flow.requests(QStringLiteral("/mobile/login")), logins);
        QVERIFY(!m_flow.lastForm(QStringLiteral("/mobile/getcode")).value("validcode").toString().isEmpty());
        const QString fresh = m_flow.sandbox.lastSmsCode(phone);

        QVERIFY(signIn(screen, fresh));
        verifySignedIn(phone);
    }

    // A code request runs to its end whatever else the screen sends meanwhile: a login tapped while
    // it is on its way, or a picture demanded by an older code request.
    void codeRequestOutlivesOtherRequests_data() {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("olderDemandsPicture");
        QTest::newRow("login tapped while the code is on its way") << "13912345804" << false;
        QTest::newRow("785 on an older code request") << "13912345805" << true;
    }
    void codeRequestOutlivesOtherRequests() {
        QFETCH(QString, phone);
        QFETCH(bool, olderDemandsPicture);
        const QString getcode = QStringLiteral("/mobile/getcode");
        ConformCodeLoginViewController* screen = openSmsLogin(phone);
        QVERIFY(screen);
        m_flow.clearTips();
        if (olderDemandsPicture) {
            const QString demand = QStringLiteral(R"({"code":785,"msg":"请输入图片验证码","data":{"vcodekey":"k1"}})");
            QVERIFY(m_flow.sandbox.setFault(
                getcode, {{"body", demand}, {"contentType", "application/json"}, {"delayMs", 300}, {"times", 1}}));
            QTest::mouseClick(screen->getConfirmCode, Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(m_flow.requests(getcode), 1, test::AccountFlow::kWaitMs);
        }
        QVERIFY(m_flow.sandbox.setFault(getcode, {{"delayMs", 1500}, {"times", 1}}));
        QTest::mouseClick(screen->getConfirmCode, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_flow.requests(getcode), olderDemandsPicture ? 2 : 1, test::AccountFlow::kWaitMs);
        if (olderDemandsPicture) {
            // The older request's picture demand arrives while the newer request still runs.
            QTRY_COMPARE_WITH_TIMEOUT(m_flow.requests(QStringLiteral("/validcode/get")), 1, test::AccountFlow::kWaitMs);
        } else {
            // The user types a code before it has come and taps the login.
            test::AccountFlow::typeInto(screen->conformCodeText, QStringLiteral("000000"));
            QVERIFY(test::AccountFlow::takesTouches(screen->conformLoginButton));
            QTest::mouseClick(screen->conformLoginButton, Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(m_flow.requests(QStringLiteral("/mobile/login")), 1, test::AccountFlow::kWaitMs);
        }
        // The delayed request ends with the service's answer; its token is the screen's.
        QTRY_VERIFY_WITH_TIMEOUT(m_flow.tips().contains(QStringLiteral("验证码已发送")), test::AccountFlow::kWaitMs);
        if (m_flow.shownPictureCard())
            QTest::mouseClick(VerificationcodeView::defaultVerificationCode()->closeButton, Qt::LeftButton);
        const QString code = m_flow.sandbox.lastSmsCode(phone);
        QVERIFY(!code.isEmpty());
        QVERIFY(signIn(screen, code));
        verifySignedIn(phone);
    }
};

VEXLO_WEB_TEST_MAIN(SmsLoginTest)
#include "tst_sms_login.moc"
