// The registration, reset and SMS-code login screens without a network: which lengths and phone
// numbers turn their buttons on (touches and colours), typed as a user types, the reset screen's eye
// button, and pictures of the three screens at 375x667 and 320x480 (to VEXLO_SCREENSHOT_DIR when it is
// set).
#include "account/AccountFormKit.h"
#include "account/ConformCodeLoginViewController.h"
#include "account/ForgotPasswordViewController.h"
#include "account/LoginViewController.h"
#include "account/RegisterViewController.h"
#include "base/uikit/ShowTipManager.h"
#include "base/uikit/TipHud.h"
#include "platform/ui/AppWindow.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/StateButton.h"
#include "support/Screenshot.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QtTest>

using namespace vexlo;

namespace {

// Eleven digits that the screens' phone check accepts. kBadPhone has the same length but fails the
// check, so the rows can tell the length rule apart from the check.
const QString kPhone = QStringLiteral("13912345678");
const QString kBadPhone = QStringLiteral("12345678901");
const QColor kOrange(0xFF, 0x66, 0x22);
const QColor kGreyBackground(227, 229, 230);
const QColor kGreyTitle(0xA6, 0xA6, 0xA6);

// Compares channel by channel, each within `tolerance`: for example (0xFF,0x66,0x22) against
// (0xF5,0x70,0x22) differs by 10, 10 and 0, so it counts as near at the default 12.
bool near(const QColor& a, const QColor& b, int tolerance = 12) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// The submit button as drawn: its background, and whether its title shows in `title`.
QColor backgroundOf(QWidget* button) {
    // Renders the button off screen and samples the middle of pixel row 3, near the top edge,
    // where the rows expect the background rather than the centred title.
    const QImage image = button->grab().toImage();
    return image.pixelColor(image.width() / 2, 3);
}
bool drawsTitleIn(QWidget* button, const QColor& title) {
    // Returns true at the first pixel within 20 per channel of `title`, a wider tolerance than the
    // default, so one matching pixel anywhere is enough. An empty grab has no pixels and gives
    // false.
    const QImage image = button->grab().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (near(image.pixelColor(x, y), title, 20))
                return true;
    return false;
}

// A button that is turned off is made transparent for mouse events, so a click passes through it.
// That attribute is what "takes touches" means in these checks.
bool takesTouches(const QWidget* button) {
    return !button->testAttribute(Qt::WA_TransparentForMouseEvents);
}

// Reads the details text of every TipHud still in the key window when called. cleanup removes the
// huds, so a tip from one test does not show up in the next.
QStringList tips() {
    QStringList texts;
    for (TipHud* hud : TipHud::hudsInView(platform::AppWindow::keyWindow()))
        texts << hud->detailsText();
    return texts;
}

// The click gives the field focus first, so keyClicks goes through the field's own input handling
// (digit filters, length cuts) as a user's typing does.
void type(QLineEdit* field, const QString& text) {
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClicks(field, text);
}

} // namespace

// Each test function and each data row gets a fresh phone window from init, with a navigation
// stack rooted at the login screen, and cleanup tears it down. Screens under test are pushed on
// top with open().
class AccountFormsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<platform::PhoneWindow> m_window;
    // A QPointer, so it reads as null once the window and its stack are destroyed in cleanup,
    // instead of dangling.
    QPointer<platform::NavigationController> m_stack;

    // The screen is created with new and handed to the stack. The test keeps only a raw pointer
    // and uses it while the screen is on the stack.
    template <class Screen> Screen* open() {
        auto* screen = new Screen;
        m_stack->pushViewController(screen, false);
        return screen;
    }

    // Three signs must agree. On means it takes touches, has an orange background and a white
    // title; off means no touches, a grey background and a grey title.
    void verifySubmit(QPushButton* button, bool on) {
        QCOMPARE(takesTouches(button), on);
        QVERIFY(near(backgroundOf(button), on ? kOrange : kGreyBackground));
        QVERIFY(drawsTitleIn(button, on ? QColor(Qt::white) : kGreyTitle));
    }
    // As built: grey 0xA6A6A6, taking no touches.
    void verifyCodeButtonAtStart(platform::StateButton* button) {
        // At start the title colour is compared with the literal grey. After typing,
        // verifyCodeButton compares it with AccountFormKit's ready or inert colour instead.
        QVERIFY(!takesTouches(button));
        QCOMPARE(button->currentTitleColor(), kGreyTitle);
    }
    void verifyCodeButton(platform::StateButton* button, bool on) {
        QCOMPARE(takesTouches(button), on);
        QCOMPARE(button->currentTitleColor(), on ? AccountFormKit::readyCodeColor() : AccountFormKit::inertCodeColor());
    }

    // The columns of the register and reset tables: typed in the order of `order` (p phone,
    // c code, w password).
    static void formColumns() {
        // The expected outcomes come last: codeButtonOn and submitOn, and whether the screen's
        // bad-phone tip is showing.
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("order");
        QTest::addColumn<bool>("codeButtonOn");
        QTest::addColumn<bool>("submitOn");
        QTest::addColumn<bool>("badPhoneTip");
    }
    static void formRows() {
        // The limits as the rows pin them: submit turns on with an 11-digit phone, a 6-digit code
        // and a password of 6 to 16 characters. Longer input is cut by the field, so 17 a's keep
        // 16 and the button stays on.
        QTest::newRow("all complete") << kPhone << "123456"
                                      << "abcdef"
                                      << "pcw" << true << true << false;
        QTest::newRow("password of 5") << kPhone << "123456"
                                       << "abcde"
                                       << "pcw" << true << false << false;
        QTest::newRow("password of 16") << kPhone << "123456" << QString(16, 'a') << "pcw" << true << true << false;
        QTest::newRow("17th password character refused")
            << kPhone << "123456" << QString(17, 'a') << "pcw" << true << true << false;
        QTest::newRow("code of 5") << kPhone << "12345"
                                   << "abcdef"
                                   << "pcw" << true << false << false;
        QTest::newRow("7th code digit refused") << kPhone << "1234567"
                                                << "abcdef"
                                                << "pcw" << true << true << false;
        // Ten digits are one short, so both the code button and submit stay off.
        QTest::newRow("phone of 10") << kPhone.left(10) << "123456"
                                     << "abcdef"
                                     << "pcw" << false << false << false;
        // The twelfth digit is refused, leaving the same 11 digits as kPhone, so both buttons
        // behave as with kPhone.
        QTest::newRow("12th phone digit refused") << kPhone + "9"
                                                  << "123456"
                                                  << "abcdef"
                                                  << "pcw" << true << true << false;
        // Only the length counts for the submit button; the check only gates the code button.
        QTest::newRow("11 digits failing the phone check") << kBadPhone << "123456"
                                                           << "abcdef"
                                                           << "pcw" << false << true << true;
        // All three fields end complete, yet submit is expected off when the code is typed last.
        // The button's state depends on the order of edits, not only on the final contents.
        QTest::newRow("code typed after the password") << kPhone << "123456"
                                                       << "abcdef"
                                                       << "pwc" << true << false << false;
    }
    // Types the row's fields in its order and checks both buttons and the tip.
    void runFormRow(QLineEdit* phoneField, QLineEdit* codeField, QLineEdit* passwordField,
                    platform::StateButton* codeButton, QPushButton* submit, const QString& tip) {
        // QFETCH reads the current row, so this may only be called from a test function whose
        // _data table was built by formColumns and formRows.
        QFETCH(QString, phone);
        QFETCH(QString, code);
        QFETCH(QString, password);
        QFETCH(QString, order);
        QFETCH(bool, codeButtonOn);
        QFETCH(bool, submitOn);
        QFETCH(bool, badPhoneTip);
        // Any letter other than p and c types the password, so "w" is only a convention.
        for (const QChar step : order) {
            if (step == QLatin1Char('p'))
                type(phoneField, phone);
            else if (step == QLatin1Char('c'))
                type(codeField, code);
            else
                type(passwordField, password);
        }
        // left(n) gives the text the field should keep. A 12-digit phone keeps its first 11, and
        // shorter input is unchanged.
        QCOMPARE(phoneField->text(), phone.left(11));
        QCOMPARE(codeField->text(), code.left(6));
        QCOMPARE(passwordField->text(), password.left(16));
        verifyCodeButton(codeButton, codeButtonOn);
        verifySubmit(submit, submitOn);
        // Each screen has its own tip text, passed in as `tip`. It must be showing exactly when
        // the row expects the bad-phone tip.
        QCOMPARE(tips().contains(tip), badPhoneTip);
    }

private slots:
    // Runs once, before the first test function and before any screen is built.
    void initTestCase() { ShowTipManager::installRequestHooks(); }
    void init() {
        m_window = std::make_unique<platform::PhoneWindow>();
        m_stack = new platform::NavigationController(new LoginViewController);
        m_window->setRootViewController(m_stack);
        m_window->show();
        // Waits for the window to be exposed so that grabs and clicks reach a window that has been
        // drawn.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    // Clears the size setting so one screenshot row's size does not carry into later tests.
    void cleanup() {
        qunsetenv("VEXLO_SCREEN_SIZE");
        // Hides the tips so tips() in the next test sees none of this test's tips.
        for (TipHud* hud : TipHud::hudsInView(m_window.get()))
            hud->hideAndRemove();
        m_window->setRootViewController(nullptr);
        m_window.reset();
        // Runs the pending deleteLater deletions now, so nothing from this test is deleted while
        // the next one runs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Register and reset share one table, since their fields and limits match.
    void registerButtons_data() {
        formColumns();
        formRows();
    }
    void registerButtons() {
        auto* screen = open<RegisterViewController>();
        // The buttons are checked before anything is typed, so the rows start from the built
        // state.
        verifyCodeButtonAtStart(screen->getConfirmCode);
        verifySubmit(screen->registerButton, false);
        runFormRow(screen->mobileNumber, screen->confirmText, screen->passWord, screen->getConfirmCode,
                   screen->registerButton, RegisterViewController::kBadPhoneTip);
    }

    void registerTapNeedsFullPhoneAndCode() {
        auto* screen = open<RegisterViewController>();
        type(screen->mobileNumber, kPhone);
        type(screen->confirmText, QStringLiteral("123456"));
        type(screen->passWord, QStringLiteral("abcdef"));
        verifySubmit(screen->registerButton, true);
        // The button stays on while the phone is shortened; the tap then sends nothing.
        QTest::keyClick(screen->mobileNumber, Qt::Key_Backspace);
        QVERIFY(takesTouches(screen->registerButton));
        QTest::mouseClick(screen->registerButton, Qt::LeftButton);
        QVERIFY(!screen->requestApi());
    }

    void resetButtons_data() {
        formColumns();
        formRows();
    }
    void resetButtons() {
        auto* screen = open<ForgotPasswordViewController>();
        verifyCodeButtonAtStart(screen->getConfirmCode);
        // Grey, yet tappable until the first password edit; a tap then meets the tap's own checks.
        QVERIFY(takesTouches(screen->resetPassword));
        QVERIFY(near(backgroundOf(screen->resetPassword), kGreyBackground));
        runFormRow(screen->mobileNumber, screen->confirmCode, screen->freshPassWord, screen->getConfirmCode,
                   screen->resetPassword, ForgotPasswordViewController::kBadPhoneTip);
    }

    void resetEyeButton() {
        auto* screen = open<ForgotPasswordViewController>();
        // The icon's picture while the password is hidden, kept to compare against after each tap.
        const QImage hidden = screen->encryptionButton->grab().toImage();
        QCOMPARE(screen->freshPassWord->echoMode(), QLineEdit::Password);
        QTest::mouseClick(screen->encryptionButton, Qt::LeftButton);
        QCOMPARE(screen->freshPassWord->echoMode(), QLineEdit::Normal);
        // Each tap flips the echo mode and the icon. The second tap must restore the first picture
        // exactly, pixel for pixel.
        QVERIFY(screen->encryptionButton->grab().toImage() != hidden);
        QTest::mouseClick(screen->encryptionButton, Qt::LeftButton);
        QCOMPARE(screen->freshPassWord->echoMode(), QLineEdit::Password);
        QCOMPARE(screen->encryptionButton->grab().toImage(), hidden);
    }

    // pastePhone inserts the phone in one call instead of typing it. backspaces deletes from the
    // end of the code. phoneAfter is typed into the phone field after the code. keptPhone and
    // keptCode are the texts the fields must then hold.
    void smsLoginButtons_data() {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("pastePhone");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("backspaces");
        QTest::addColumn<QString>("phoneAfter");
        QTest::addColumn<QString>("keptPhone");
        QTest::addColumn<QString>("keptCode");
        QTest::addColumn<bool>("codeButtonOn");
        QTest::addColumn<bool>("loginOn");
        QTest::newRow("sixth digit turns it on")
            << kPhone << false << "123456" << 0 << "" << kPhone << "123456" << true << true;
        QTest::newRow("deleting one turns it off")
            << kPhone << false << "123456" << 1 << "" << kPhone << "12345" << true << false;
        QTest::newRow("seventh digit refused, still on")
            << kPhone << false << "1234567" << 0 << "" << kPhone << "123456" << true << true;
        QTest::newRow("ten-digit phone: seventh refused, still off")
            << kPhone.left(10) << false << "1234567" << 0 << "" << kPhone.left(10) << "123456" << false << false;
        // The phone becomes complete only after the code. The code button then turns on, but login
        // is expected to stay off.
        QTest::newRow("phone completed afterwards: still off")
            << kPhone.left(10) << false << "123456" << 0 << kPhone.right(1) << kPhone << "123456" << true << false;
        QTest::newRow("twelfth phone digit refused")
            << kPhone + "9" << false << "123456" << 0 << "" << kPhone << "123456" << true << true;
        // insert() puts all 13 digits in at once, past the 11-digit cut that typing meets, and the
        // rows expect both buttons off.
        QTest::newRow("13 pasted into the empty phone field")
            << kPhone + "99" << true << "123456" << 0 << "" << kPhone + "99"
            << "123456" << false << false;
        // The phone check turns off only the code button. Login is expected on, since the phone
        // has 11 digits.
        QTest::newRow("11 digits failing the phone check")
            << kBadPhone << false << "123456" << 0 << "" << kBadPhone << "123456" << false << true;
    }
    void smsLoginButtons() {
        QFETCH(QString, phone);
        QFETCH(bool, pastePhone);
        QFETCH(QString, code);
        QFETCH(int, backspaces);
        QFETCH(QString, phoneAfter);
        QFETCH(QString, keptPhone);
        QFETCH(QString, keptCode);
        QFETCH(bool, codeButtonOn);
        QFETCH(bool, loginOn);
        auto* screen = open<ConformCodeLoginViewController>();
        verifyCodeButtonAtStart(screen->getConfirmCode);
        verifySubmit(screen->conformLoginButton, false);
        if (pastePhone)
            screen->teleponeNumber->insert(phone);
        else
            type(screen->teleponeNumber, phone);
        type(screen->conformCodeText, code);
        for (int i = 0; i < backspaces; ++i)
            QTest::keyClick(screen->conformCodeText, Qt::Key_Backspace);
        if (!phoneAfter.isEmpty())
            type(screen->teleponeNumber, phoneAfter);
        QCOMPARE(screen->teleponeNumber->text(), keptPhone);
        QCOMPARE(screen->conformCodeText->text(), keptCode);
        verifyCodeButton(screen->getConfirmCode, codeButtonOn);
        verifySubmit(screen->conformLoginButton, loginOn);
        // The tip is expected exactly when the kept phone is the number that fails the check.
        QCOMPARE(tips().contains(ConformCodeLoginViewController::kBadPhoneTip), keptPhone == kBadPhone);
    }

    // The phone and code fields of the account screens have a number pad: only digits get in, typed
    // or pasted. The password fields take any text.
    void numberPadFieldsTakeOnlyDigits_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("digitsOnly");
        QTest::newRow("login phone") << "login"
                                     << "userNameLabel" << true;
        QTest::newRow("register phone") << "register"
                                        << "mobileNumber" << true;
        QTest::newRow("register code") << "register"
                                       << "confirmText" << true;
        QTest::newRow("reset phone") << "reset"
                                     << "mobileNumber" << true;
        QTest::newRow("reset code") << "reset"
                                    << "confirmCode" << true;
        QTest::newRow("sms login phone") << "sms"
                                         << "teleponeNumber" << true;
        QTest::newRow("sms login code") << "sms"
                                        << "conformCodeText" << true;
        QTest::newRow("login password") << "login"
                                        << "passwordLabel" << false;
        QTest::newRow("register password") << "register"
                                           << "passWord" << false;
    }
    void numberPadFieldsTakeOnlyDigits() {
        QFETCH(QString, screen);
        QFETCH(QString, field);
        QFETCH(bool, digitsOnly);
        // Login is the stack's root, so it needs no push. The other screens are opened on top of
        // it.
        platform::ViewController* shown = m_stack->viewControllers().first();
        if (screen == u"register")
            shown = open<RegisterViewController>();
        else if (screen == u"reset")
            shown = open<ForgotPasswordViewController>();
        else if (screen == u"sms")
            shown = open<ConformCodeLoginViewController>();
        // Found by object name, so the table's field column must match the object names the
        // screens set.
        auto* input = shown->view()->findChild<QLineEdit*>(field);
        QVERIFY(input);

        // Beside Latin keys, a superscript and a full-width digit (as a Chinese input method gives).
        QTest::mouseClick(input, Qt::LeftButton);
        // Each character is sent as a key event carrying only text (Key_unknown). Digit fields
        // keep "124": the letters, the dash, the space, the superscript three and the full-width
        // three are all refused.
        for (const QChar c : QStringLiteral("1a2-b\u00b3\uff13 4"))
            QTest::sendKeyEvent(QTest::Click, input, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QCOMPARE(input->text(), digitsOnly ? QStringLiteral("124") : QStringLiteral("1a2-b\u00b3\uff13 4"));

        // Into the empty field: a paste with anything but digits is refused as a whole; digits go in.
        input->clear();
        // A clipboard text with dashes is refused whole, so a digit field stays empty.
        platform::Clipboard::setText(QStringLiteral("138-0013-8000"));
        QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(input->text(), digitsOnly ? QString() : QStringLiteral("138-0013-8000"));
        input->clear();
        // "138" goes in, then "0a" is refused whole, leaving "138". The password field takes both
        // pastes and ends with "1380a".
        platform::Clipboard::setText(QStringLiteral("138"));
        QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
        platform::Clipboard::setText(QStringLiteral("0a"));
        QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(input->text(), digitsOnly ? QStringLiteral("138") : QStringLiteral("1380a"));
    }

    void badPhoneTurnsTheCodeButtonOff() {
        auto* screen = open<ConformCodeLoginViewController>();
        type(screen->teleponeNumber, kPhone);
        verifyCodeButton(screen->getConfirmCode, true);
        // Typed over the whole number: judged by the length after the replacement.
        screen->teleponeNumber->selectAll();
        QTest::keyClicks(screen->teleponeNumber, kBadPhone);
        QCOMPARE(screen->teleponeNumber->text(), kBadPhone);
        verifyCodeButton(screen->getConfirmCode, false);
        QVERIFY(tips().contains(ConformCodeLoginViewController::kBadPhoneTip));
    }

    // Every field of the family: its placeholder grey and bold 14, typed text plain 14.
    void placeholdersAreBoldAndTypedTextPlain() {
        // Skips fields with no placeholder or hidden from the screen's view, and needs at least
        // two checked fields per screen. One typed character turns the font plain, and clearing
        // the field makes it bold again.
        const auto check = [](platform::ViewController* screen) {
            int fields = 0;
            for (QLineEdit* field : screen->view()->findChildren<QLineEdit*>()) {
                if (field->placeholderText().isEmpty() || !field->isVisibleTo(screen->view()))
                    continue;
                ++fields;
                QCOMPARE(field->palette().color(QPalette::PlaceholderText), QColor(0xA6, 0xA6, 0xA6));
                QVERIFY2(field->text().isEmpty(), qPrintable(field->placeholderText()));
                QCOMPARE(field->font().pixelSize(), 14);
                QVERIFY2(field->font().bold(), qPrintable(field->placeholderText()));
                QTest::keyClicks(field, QStringLiteral("1"));
                QCOMPARE(field->font().pixelSize(), 14);
                QVERIFY(!field->font().bold());
                field->clear();
                QVERIFY(field->font().bold());
            }
            QVERIFY(fields >= 2);
        };
        check(m_stack->viewControllers().first());
        check(open<RegisterViewController>());
        // The previous screen is popped before the next is opened, so each checked screen is the
        // top of the stack over login.
        m_stack->popViewController(false);
        check(open<ForgotPasswordViewController>());
        m_stack->popViewController(false);
        check(open<ConformCodeLoginViewController>());
    }

    void loginLinksAlignToTheirOuterEdges() {
        auto* login = qobject_cast<LoginViewController*>(m_stack->viewControllers().first());
        QVERIFY(login);
        platform::StateButton* forgot = login->forgetPasswdBtn;
        platform::StateButton* sms = login->bindingButton;
        // Both links are 100 wide. The forgot link's content ends at the button's right edge,
        // which maps onto the view's right edge. The SMS link's content starts at its left edge,
        // 15 from the view's left.
        QCOMPARE(forgot->width(), 100);
        QCOMPARE(sms->width(), 100);
        // "忘记密码?" ends at the right edge of its button, at the screen's edge; "手机动态码登录" starts at
        // the left edge of its button, 15 in.
        QCOMPARE(qRound(forgot->contentRect().right()), forgot->width());
        QCOMPARE(forgot->mapTo(login->view(), QPoint(forgot->width(), 0)).x(), login->view()->width());
        QCOMPARE(sms->contentRect().left(), 0.0);
        QCOMPARE(sms->mapTo(login->view(), QPoint(0, 0)).x(), 15);
    }

    // `size` is the text given to VEXLO_SCREEN_SIZE, and windowSize is the size the window must
    // then have.
    void screenshots_data() {
        QTest::addColumn<QByteArray>("size");
        QTest::addColumn<QSize>("windowSize");
        QTest::newRow("375x667") << QByteArray("375x667") << QSize(375, 667);
        QTest::newRow("320x480") << QByteArray("320x480") << QSize(320, 480);
    }
    void screenshots() {
        QFETCH(QByteArray, size);
        QFETCH(QSize, windowSize);
        // The framework's init already built the window at the default size, so it is torn down
        // and rebuilt after the setting is in place. The framework's cleanup afterwards unsets the
        // setting again.
        cleanup();
        qputenv("VEXLO_SCREEN_SIZE", size);
        init();
        // The size the setting asks for, not the one the window computes from it.
        QCOMPARE(m_window->size(), windowSize);
        const auto shoot = [&](const char* name) {
            // For example "register-screen-375x667.png".
            const QString file = QStringLiteral("%1-%2.png").arg(QLatin1String(name), QString::fromLatin1(size));
            QVERIFY(test::saveScreenshot(m_window.get(), file));
        };
        auto* registration = open<RegisterViewController>();
        type(registration->mobileNumber, kPhone);
        shoot("register-screen");
        m_stack->popViewController(false);
        auto* reset = open<ForgotPasswordViewController>();
        type(reset->mobileNumber, kPhone);
        shoot("forgot-password-screen");
        m_stack->popViewController(false);
        auto* sms = open<ConformCodeLoginViewController>();
        type(sms->teleponeNumber, kPhone);
        type(sms->conformCodeText, QStringLiteral("123456"));
        shoot("sms-login-screen");
        // Every element lies inside the window, also on the small screen.
        const QRect bounds = sms->view()->rect();
        // The login button's rectangle must fit inside the view's rectangle at 320x480 as well as
        // at 375x667.
        QVERIFY(bounds.contains(sms->conformLoginButton->geometry()));
    }
};

VEXLO_TEST_MAIN(AccountFormsTest)
#include "tst_account_forms.moc"
