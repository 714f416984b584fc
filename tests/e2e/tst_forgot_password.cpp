// Resetting a forgotten password as a user does it, against the sandbox with the real keyring: the
// new password works and the old one not, the login screens close; a reset accepted without a ticket
// and a refused login check; the reset button's tap rule; a reset answered after its screen went,
// which still signs the user in.
#include "AccountFlow.h"

#include "account/ForgotPasswordViewController.h"

using namespace vexlo;

namespace {

const QString kOld = QStringLiteral("oldpass11");
const QString kNew = QStringLiteral("newpass22");

} // namespace

class ForgotPasswordTest : public QObject {
    Q_OBJECT
    test::AccountFlow m_flow;

    // An account, the login screen, and "忘记密码?" clicked.
    ForgotPasswordViewController* openReset(const QString& phone) {
        if (m_flow.sandbox.makeTicket(phone, kOld).isEmpty())
            return nullptr;
        LoginViewController* login = m_flow.presentLogin();
        if (!login)
            return nullptr;
        QTest::mouseClick(login->forgetPasswdBtn, Qt::LeftButton);
        return m_flow.topScreen<ForgotPasswordViewController>();
    }

    // Phone, SMS code (read from the sandbox) and new password typed in; the button ready.
    bool fillIn(ForgotPasswordViewController* screen, const QString& phone) {
        test::AccountFlow::typeInto(screen->mobileNumber, phone);
        if (!m_flow.clickAndAwait(screen->getConfirmCode, QStringLiteral("/mobile/getcode")))
            return false;
        const QString code = m_flow.sandbox.lastSmsCode(phone);
        if (code.isEmpty())
            return false;
        test::AccountFlow::typeInto(screen->confirmCode, code);
        test::AccountFlow::typeInto(screen->freshPassWord, kNew);
        return test::AccountFlow::takesTouches(screen->resetPassword);
    }

private slots:
    void initTestCase() { QVERIFY(m_flow.startOnce()); }
    void init() {
        m_flow.openWindow();
        QVERIFY(QTest::qWaitForWindowExposed(m_flow.window.get()));
    }
    void cleanup() { m_flow.closeWindow(); }

    void resetSignsInWithTheNewPassword_data() {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("editWhileSent");
        QTest::newRow("fields kept") << "13912345701" << false;
        QTest::newRow("phone edited while the reply is on its way") << "13912345702" << true;
    }
    void resetSignsInWithTheNewPassword() {
        QFETCH(QString, phone);
        QFETCH(bool, editWhileSent);
        ForgotPasswordViewController* screen = openReset(phone);
        QVERIFY(screen);
        QCOMPARE(screen->title(), ForgotPasswordViewController::kTitle);
        QVERIFY(fillIn(screen, phone));
        QCOMPARE(m_flow.lastForm(QStringLiteral("/mobile/getcode")).value("codetype").toString(), QStringLiteral("4"));

        if (editWhileSent)
            QVERIFY(m_flow.sandbox.setFault(QStringLiteral("/mobile/resetpassword"), {{"delayMs", 400}, {"times", 1}}));
        QTest::mouseClick(screen->resetPassword, Qt::LeftButton);
        if (editWhileSent)
            screen->mobileNumber->setText(QStringLiteral("13700000001"));
        // The login stack closes; with no pattern for this phone the setting screen asks for one.
        QTRY_VERIFY_WITH_TIMEOUT(m_flow.settingScreenShown(), test::AccountFlow::kWaitMs);
        QVERIFY(!m_flow.loginScreensShown());

        UserInfoModel* user = UserInfoModel::defaultUser();
        QCOMPARE(user->userPhoneNumber(), phone);
        const QString ticket = user->userPPU();
        QVERIFY(!ticket.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(test::AccountFlow::keyringTicket(), ticket, test::AccountFlow::kWaitMs);
        const QJsonArray checks = m_flow.sandbox.requestsTo(QStringLiteral("/api/login/checkLogin"));
        QCOMPARE(checks.size(), 1);
        QCOMPARE(test::logHeader(checks.last().toObject(), QStringLiteral("PPU")), ticket);
        const QJsonObject sent = m_flow.lastForm(QStringLiteral("/mobile/resetpassword"));
        QCOMPARE(m_flow.sandbox.decrypt(sent.value("mobile").toString()), phone);
        QCOMPARE(m_flow.sandbox.decrypt(sent.value("password").toString()), kNew);

        // The service now takes the new password and refuses the old one.
        QVERIFY(m_flow.sandbox.makeTicket(phone, kOld).isEmpty());
        QVERIFY(!m_flow.sandbox.makeTicket(phone, kNew).isEmpty());
    }

    void acceptedWithoutTicket_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("no data") << QByteArray(R"({"code":0})");
        QTest::newRow("empty ticket") << QByteArray(R"({"code":0,"data":{"ppu":""}})");
        QTest::newRow("ticket of the wrong type") << QByteArray(R"({"code":0,"data":{"ppu":{"a":1}}})");
    }
    void acceptedWithoutTicket() {
        QFETCH(QByteArray, reply);
        const QString phone = QStringLiteral("13912345703");
        ForgotPasswordViewController* screen = openReset(phone);
        QVERIFY(screen);
        QVERIFY(fillIn(screen, phone));
        const QString before = QStringLiteral("13800000009");
        UserInfoModel::defaultUser()->setUserPhoneNumber(before);
        QVERIFY(m_flow.sandbox.setFault(QStringLiteral("/mobile/resetpassword"),
                                        {{"body", QString::fromUtf8(reply)}, {"contentType", "application/json"}}));
        m_flow.clearTips();
        QVERIFY(m_flow.clickAndAwait(screen->resetPassword, QStringLiteral("/mobile/resetpassword")));
        QTRY_COMPARE(m_flow.tips(), QStringList{QStringLiteral("服务器出现错误")});
        QVERIFY(test::drainPostedEvents());
        QCOMPARE(m_flow.topScreen<ForgotPasswordViewController>(), screen);
        QVERIFY(UserInfoModel::defaultUser()->userPPU().isEmpty());
        QCOMPARE(UserInfoModel::defaultUser()->userPhoneNumber(), before);
        QCOMPARE(m_flow.requests(QStringLiteral("/api/login/checkLogin")), 0);
    }

    void refusedCheckShowsItsMessage() {
        const QString phone = QStringLiteral("13912345704");
        ForgotPasswordViewController* screen = openReset(phone);
        QVERIFY(screen);
        QVERIFY(fillIn(screen, phone));
        QVERIFY(m_flow.sandbox.setFault(
            QStringLiteral("/api/login/checkLogin"),
            {{"body", QStringLiteral(R"({"code":1,"msg":"登录校验未通过"})")}, {"contentType", "application/json"}}));
        m_flow.clearTips();
        QTest::mouseClick(screen->resetPassword, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(m_flow.tips().contains(QStringLiteral("登录校验未通过")), test::AccountFlow::kWaitMs);
        QCOMPARE(m_flow.topScreen<ForgotPasswordViewController>(), screen);
        QVERIFY(!m_flow.settingScreenShown());
    }

    void tapTakesExactlyElevenDigits() {
        const QString phone = QStringLiteral("13912345705");
        ForgotPasswordViewController* screen = openReset(phone);
        QVERIFY(screen);
        QVERIFY(fillIn(screen, phone));
        // The button stays ready while the phone field is emptied and a longer number pasted in.
        screen->mobileNumber->clear();
        screen->mobileNumber->insert(phone + QStringLiteral("99"));
        QCOMPARE(screen->mobileNumber->text().size(), 13);
        QVERIFY(test::AccountFlow::takesTouches(screen->resetPassword));
        QTest::mouseClick(screen->resetPassword, Qt::LeftButton);
        QVERIFY(test::drainPostedEvents());
        QVERIFY(!platform::viewWithTag(m_flow.window.get(), ShowTipManager::kLoadingViewTag));
        QCOMPARE(m_flow.requests(QStringLiteral("/mobile/resetpassword")), 0);
    }

    void replyAfterTheScreenWent() {
        const QString phone = QStringLiteral("13912345706");
        ForgotPasswordViewController* screen = openReset(phone);
        QVERIFY(screen);
        QVERIFY(fillIn(screen, phone));
        QPointer<ForgotPasswordViewController> guard(screen);
        QVERIFY(m_flow.sandbox.setFault(QStringLiteral("/mobile/resetpassword"), {{"delayMs", 300}, {"times", 1}}));
        QTest::mouseClick(screen->resetPassword, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_flow.requests(QStringLiteral("/mobile/resetpassword")), 1,
                                  test::AccountFlow::kWaitMs);
        // Back to the login screen while the answer is on its way; the screen is freed.
        m_flow.presentedStack()->popViewController(false);
        QTRY_VERIFY(!guard);
        // The service has reset the password; its answer signs the user in all the same, and no
        // screen moves: the login screen stays where the user went back to.
        QTRY_VERIFY_WITH_TIMEOUT(m_flow.requests(QStringLiteral("/api/login/checkLogin")) == 1,
                                 test::AccountFlow::kWaitMs);
        QVERIFY(!m_flow.sandbox.makeTicket(phone, kNew).isEmpty());
        UserInfoModel* user = UserInfoModel::defaultUser();
        const QString ticket = user->userPPU();
        QVERIFY(!ticket.isEmpty());
        QCOMPARE(user->userPhoneNumber(), phone);
        QTRY_COMPARE_WITH_TIMEOUT(test::AccountFlow::keyringTicket(), ticket, test::AccountFlow::kWaitMs);
        const QJsonArray checks = m_flow.sandbox.requestsTo(QStringLiteral("/api/login/checkLogin"));
        QCOMPARE(test::logHeader(checks.last().toObject(), QStringLiteral("PPU")), ticket);
        QVERIFY(test::drainPostedEvents());
        QVERIFY(m_flow.topScreen<LoginViewController>());
        QVERIFY(!m_flow.settingScreenShown());
    }
};

VEXLO_WEB_TEST_MAIN(ForgotPasswordTest)
#include "tst_forgot_password.moc"
