// Every account request a button starts shows "请稍后..." at once, in the same turn as the tap; the
// tapped submit button gives the box its place until the answer comes, and a sign-in keeps the wait
// up until its ticket has been checked. The box is drawn over its own plain area: in a picture of the
// window, its area is the box alone, with nothing of the button or the page under it.
#include "AccountFlow.h"

#include "account/ConformCodeLoginViewController.h"
#include "account/ForgotPasswordViewController.h"
#include "account/RegisterViewController.h"
#include "base/uikit/LoadingOverlayView.h"
#include "base/uikit/SpinnerView.h"
#include "support/Screenshot.h"

using namespace vexlo;

namespace {

enum class Screen { PasswordLogin, SmsLogin, SmsCode, Registration, RegistrationCode, Reset };

// The box's area in a picture of `page`. The spinner turns, so it is left out.
QImage boxPicture(QWidget* page, QWidget* box) {
    if (auto* spinner = box->findChild<SpinnerView*>())
        spinner->hide();
    return page->grab(box->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

Q_DECLARE_METATYPE(Screen)

class RequestLoadingTest : public QObject {
    Q_OBJECT
    test::AccountFlow m_flow;

    // The screen filled in as a user would before the tap; the button the tap goes to, and the
    // request it sends.
    QAbstractButton* prepare(Screen screen, const QString& phone) {
        LoginViewController* login = m_flow.presentLogin();
        if (!login)
            return nullptr;
        switch (screen) {
        case Screen::PasswordLogin:
            test::AccountFlow::typeInto(login->userNameLabel, phone);
            test::AccountFlow::typeInto(login->passwordLabel, QStringLiteral("whatever1"));
            return login->loginButton;
        case Screen::SmsLogin:
        case Screen::SmsCode: {
            QTest::mouseClick(login->bindingButton, Qt::LeftButton);
            auto* sms = m_flow.topScreen<ConformCodeLoginViewController>();
            if (!sms)
                return nullptr;
            test::AccountFlow::typeInto(sms->teleponeNumber, phone);
            if (screen == Screen::SmsCode)
                return sms->getConfirmCode;
            test::AccountFlow::typeInto(sms->conformCodeText, QStringLiteral("123456"));
            return sms->conformLoginButton;
        }
        case Screen::Registration:
        case Screen::RegistrationCode: {
            login->registerButtonPressed();
            auto* registration = m_flow.topScreen<RegisterViewController>();
            if (!registration)
                return nullptr;
            test::AccountFlow::typeInto(registration->mobileNumber, phone);
            // The code's wait lies over the titled "注册" button.
            if (screen == Screen::RegistrationCode)
                return registration->getConfirmCode;
            test::AccountFlow::typeInto(registration->confirmText, QStringLiteral("123456"));
            test::AccountFlow::typeInto(registration->passWord, QStringLiteral("newpass1"));
            return registration->registerButton;
        }
        case Screen::Reset: {
            QTest::mouseClick(login->forgetPasswdBtn, Qt::LeftButton);
            auto* reset = m_flow.topScreen<ForgotPasswordViewController>();
            if (!reset)
                return nullptr;
            test::AccountFlow::typeInto(reset->mobileNumber, phone);
            test::AccountFlow::typeInto(reset->confirmCode, QStringLiteral("123456"));
            test::AccountFlow::typeInto(reset->freshPassWord, QStringLiteral("newpass1"));
            return reset->resetPassword;
        }
        }
        return nullptr;
    }

    QWidget* overlay() const { return platform::viewWithTag(m_flow.window.get(), ShowTipManager::kLoadingViewTag); }

    // The box as the window shows it against the same box alone on a black page: the same picture
    // when nothing under it (a button's title or edge, the page) shows through.
    bool boxShowsOnlyItself(const QString& name) {
        QWidget* box = overlay();
        if (!box)
            return false;
        // A tip ("验证码已发送") lies over the box by right: it goes first.
        m_flow.clearTips();
        QWidget plain;
        plain.resize(m_flow.window->size());
        QPalette palette = plain.palette();
        palette.setColor(QPalette::Window, Qt::black);
        plain.setPalette(palette);
        plain.setAutoFillBackground(true);
        plain.show();
        ShowTipManager::showLoadingAsynInPassportCurrentView(&plain);
        QWidget* alone = platform::viewWithTag(&plain, ShowTipManager::kLoadingViewTag);
        if (!alone || alone->geometry() != box->geometry())
            return false;
        const QImage expected = boxPicture(&plain, alone);
        const QImage seen = boxPicture(m_flow.window.get(), box);
        if (seen == expected)
            return true;
        test::saveScreenshot(m_flow.window.get(), name + QStringLiteral("-window.png"));
        test::saveScreenshot(seen, name + QStringLiteral("-box.png"));
        test::saveScreenshot(expected, name + QStringLiteral("-box-alone.png"));
        return false;
    }

private slots:
    void initTestCase() { QVERIFY(m_flow.startOnce()); }
    void init() {
        m_flow.openWindow();
        QVERIFY(QTest::qWaitForWindowExposed(m_flow.window.get()));
    }
    void cleanup() { m_flow.closeWindow(); }

    // Each tap refused by the service, so the screen stays and the button must come back.
    void tapShowsTheWaitAtOnce_data() {
        QTest::addColumn<Screen>("screen");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("phone");
        QTest::newRow("登录") << Screen::PasswordLogin << QStringLiteral("/login/dologin") << "13912345901";
        QTest::newRow("验证并登录") << Screen::SmsLogin << QStringLiteral("/mobile/login") << "13912345902";
        QTest::newRow("获取验证码") << Screen::SmsCode << QStringLiteral("/mobile/getcode") << "13912345903";
        QTest::newRow("注册") << Screen::Registration << QStringLiteral("/mobile/doreg") << "13912345904";
        QTest::newRow("获取验证码 over 注册")
            << Screen::RegistrationCode << QStringLiteral("/mobile/getcode") << "13912345906";
        QTest::newRow("找回密码") << Screen::Reset << QStringLiteral("/mobile/resetpassword") << "13912345905";
    }
    void tapShowsTheWaitAtOnce() {
        QFETCH(Screen, screen);
        QFETCH(QString, path);
        QFETCH(QString, phone);
        QVERIFY(!m_flow.sandbox.makeTicket(phone, QStringLiteral("whatever2")).isEmpty());
        // A slow answer, so that the wait is on screen for a while.
        QVERIFY(m_flow.sandbox.setFault(path, QJsonObject{{"delayMs", 400}, {"times", 1}}));
        QAbstractButton* button = prepare(screen, phone);
        QVERIFY(button);
        QVERIFY(test::AccountFlow::takesTouches(button));
        const QString title = button->text();
        QVERIFY(!overlay());

        QTest::mouseClick(button, Qt::LeftButton);
        // No event loop between the tap and the look: the wait is there in the tap's own turn.
        QWidget* wait = overlay();
        QVERIFY2(wait && wait->isVisible(), "the tap shows no \"请稍后...\"");
        QVERIFY2(boxShowsOnlyItself(QStringLiteral("wait-") + QString::fromUtf8(QTest::currentDataTag())),
                 "what lies under the box shows through it");
        if (qobject_cast<QPushButton*>(button)) {
            // The submit button under the box: untitled, so "请稍后..." is what reads there, and deaf.
            QVERIFY(button->text().isEmpty());
            QVERIFY(!test::AccountFlow::takesTouches(button));
        }

        QTRY_VERIFY_WITH_TIMEOUT(m_flow.requests(path) == 1 && !overlay(), test::AccountFlow::kWaitMs);
        QCOMPARE(button->text(), title);
        QVERIFY(test::AccountFlow::takesTouches(button));
    }

    // The sign-in's check of the new ticket belongs to the same tap: the wait stays until it answers.
    void waitLastsUntilTheSignInEnds_data() {
        QTest::addColumn<Screen>("screen");
        QTest::addColumn<QString>("phone");
        QTest::newRow("登录") << Screen::PasswordLogin << "13912345911";
        QTest::newRow("验证并登录") << Screen::SmsLogin << "13912345912";
    }
    void waitLastsUntilTheSignInEnds() {
        QFETCH(Screen, screen);
        QFETCH(QString, phone);
        const QString check = QStringLiteral("/api/login/checkLogin");
        QVERIFY(!m_flow.sandbox.makeTicket(phone, QStringLiteral("whatever1")).isEmpty());
        QVERIFY(m_flow.sandbox.setFault(check, QJsonObject{{"delayMs", 600}, {"times", 1}}));
        QAbstractButton* button = prepare(screen, phone);
        QVERIFY(button);
        if (screen == Screen::SmsLogin) {
            auto* sms = m_flow.topScreen<ConformCodeLoginViewController>();
            QVERIFY(m_flow.clickAndAwait(sms->getConfirmCode, QStringLiteral("/mobile/getcode")));
            test::AccountFlow::typeInto(sms->conformCodeText, m_flow.sandbox.lastSmsCode(phone));
        }
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(m_flow.requests(check) == 1, test::AccountFlow::kWaitMs);
        // The passport has answered, the check has not: the screen is unchanged and still says so.
        QVERIFY(m_flow.loginScreensShown());
        QVERIFY2(overlay() && overlay()->isVisible(), "nothing shows while the sign-in is checked");
        // The tapped button still waits: untitled and deaf, under a box that shows only itself.
        QVERIFY(test::drainPostedEvents());
        QVERIFY2(button->text().isEmpty(), "the button came back while the sign-in is checked");
        QVERIFY(!test::AccountFlow::takesTouches(button));
        QVERIFY2(boxShowsOnlyItself(QStringLiteral("check-") + QString::fromUtf8(QTest::currentDataTag())),
                 "what lies under the box shows through it");
        QTRY_VERIFY_WITH_TIMEOUT(m_flow.settingScreenShown(), test::AccountFlow::kWaitMs);
        QVERIFY(!overlay());
    }
};

VEXLO_TEST_MAIN(RequestLoadingTest)
#include "tst_request_loading.moc"
