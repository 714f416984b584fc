/*
 * Runs the reset-password page: phone, SMS code and new password in one white panel, an eye button
 * that shows or hides the password, and a reset button. Code requests work as on the SMS sign-in
 * page but with the Reset code type, and the token of the last answer goes out with the reset.
 * resetPasswordPressed sends PassportResetPwd. On a zero result code, resetAccepted stores the
 * returned ticket and phone as the signed-in user, sets the ticket cookie and runs CheckLoginApi.
 * When that check succeeds, gesture failures are cleared, the page closes and, if no gesture
 * record exists, pattern setup is shown.
 */
#include "account/ForgotPasswordViewController.h"

#include "account/AccountFormKit.h"
#include "account/LengthFilter.h"
#include "account/LoginSequence.h"
#include "account/LoginViewController.h"
#include "account/PassportBaseApi.h"
#include "account/PassportGetCodeApi.h"
#include "account/PassportResetPwd.h"
#include "account/PopupCard.h"
#include "base/models/JsonRead.h"
#include "base/net/CheckLoginApi.h"
#include "base/session/LockRecords.h"
#include "base/session/UserInfoModel.h"
#include "base/uikit/ShowTipManager.h"
#include "platform/core/CookieStore.h"
#include "shell/TKTabBarController.h"

#include <QEvent>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcAccount)

namespace vexlo {
namespace {

constexpr int kPanelTop = 10;
constexpr int kForgotPanelHeight = 134;
constexpr int kEyeSize = 20;
const QColor kForgotBackground(245, 246, 245);
const QString kEyeHidden = QStringLiteral("findpass_hide.png");
const QString kEyeShown = QStringLiteral("findpass_on.png");

} // namespace

ForgotPasswordViewController::ForgotPasswordViewController(QObject* parent) : LoginBaseViewController(parent) {}

void ForgotPasswordViewController::viewDidLoad() {
    LoginBaseViewController::viewDidLoad();
    setNavigationbBarNOFullScreen();
    confirgureSubView();
    // These connections need the buttons created by confirgureSubView just above.
    connect(getConfirmCode, &QAbstractButton::clicked, this, [this] { getConfirmodeFirst(); });
    connect(resetPassword, &QPushButton::clicked, this, [this] {
        resetPasswordPressed();
        AccountFormKit::waitOnButton(resetPassword);
    });
    connect(encryptionButton, &QAbstractButton::clicked, this, [this] { encryptionButtonPressed(); });
    view()->setAutoFillBackground(true);
    QPalette palette = view()->palette();
    palette.setColor(QPalette::Window, kForgotBackground);
    view()->setPalette(palette);
    setTitle(kTitle);
    addKeyBroadDetection();
    // Runs last: it disables the code button, hides the password and adds the length filters to
    // the fields built above.
    configurationInputTextField();
}

void ForgotPasswordViewController::confirgureSubView() {
    QWidget* page = view();
    m_panel = AccountFormKit::whitePanel(page);

    m_phoneTitle = AccountFormKit::fieldTitle(QStringLiteral("手机号"), m_panel);
    getConfirmCode = AccountFormKit::codeButton(m_panel);
    getConfirmCode->setObjectName(QStringLiteral("getConfirmCode"));
    m_buttonLine = AccountFormKit::hairline(m_panel);
    mobileNumber =
        AccountFormKit::textField(QStringLiteral("mobileNumber"), QStringLiteral("请输入手机号"), true, m_panel);
    m_line1 = AccountFormKit::hairline(m_panel);

    m_codeTitle = AccountFormKit::fieldTitle(QStringLiteral("验证码"), m_panel);
    confirmCode =
        AccountFormKit::textField(QStringLiteral("confirmCode"), QStringLiteral("请输入验证码"), true, m_panel);
    m_line2 = AccountFormKit::hairline(m_panel);

    m_passwordTitle = AccountFormKit::fieldTitle(QStringLiteral("新密码"), m_panel);
    encryptionButton = new platform::StateButton(m_panel);
    encryptionButton->setObjectName(QStringLiteral("encryptionButton"));
    // It starts with the hidden-eye image, matching the Password echo mode set in
    // configurationInputTextField.
    encryptionButton->setBackgroundImage(PopupCard::imageNamed(kEyeHidden), platform::StateButton::Normal);
    encryptionButton->setFocusPolicy(Qt::NoFocus);
    freshPassWord =
        AccountFormKit::textField(QStringLiteral("freshPassWord"), QStringLiteral("请输入新密码"), false, m_panel);

    resetPassword = new QPushButton(QStringLiteral("重置密码"), page);
    resetPassword->setObjectName(QStringLiteral("resetPassword"));
    resetPassword->setFocusPolicy(Qt::NoFocus);
    LoginViewController::paintSubmitButton(resetPassword, false);

    page->installEventFilter(this);
    layoutPage();
}

void ForgotPasswordViewController::layoutPage() {
    const int w = view()->width();
    m_panel->setGeometry(0, kPanelTop, w, kForgotPanelHeight);
    AccountFormKit::layoutPhoneRow(w, m_phoneTitle, mobileNumber, getConfirmCode, m_buttonLine, m_line1);
    const int fieldLeft = AccountFormKit::kFieldLeft;
    // Three rows share the 134 px panel. The second hairline sits at y 89, the code field ends on
    // it, and the password row fills the last kRowHeight pixels.
    m_codeTitle->setGeometry(15, kForgotPanelHeight - 67 - AccountFormKit::kRowHeight / 2, AccountFormKit::kLabelWidth,
                             AccountFormKit::kRowHeight);
    confirmCode->setGeometry(fieldLeft, kForgotPanelHeight - 45 - AccountFormKit::kRowHeight,
                             std::max(0, w - fieldLeft), AccountFormKit::kRowHeight);
    m_line2->setGeometry(15, kForgotPanelHeight - 45, std::max(0, w - 15), 1);
    const int row3 = kForgotPanelHeight - AccountFormKit::kRowHeight;
    m_passwordTitle->setGeometry(15, row3, AccountFormKit::kLabelWidth, AccountFormKit::kRowHeight);
    // The eye sits 30 px from the right edge and the password field stops 10 px before it; with a
    // 375 px view, the eye starts at 325.
    const int eyeLeft = w - 30 - kEyeSize;
    // Centred vertically in the password row.
    encryptionButton->setGeometry(eyeLeft, row3 + (AccountFormKit::kRowHeight - kEyeSize) / 2, kEyeSize, kEyeSize);
    freshPassWord->setGeometry(fieldLeft, row3, std::max(0, eyeLeft - 10 - fieldLeft), AccountFormKit::kRowHeight);
    resetPassword->setGeometry(15, kPanelTop + kForgotPanelHeight + 20, std::max(0, w - 30), 44);
}

bool ForgotPasswordViewController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && isViewLoaded() && watched == view())
        layoutPage();
    return LoginBaseViewController::eventFilter(watched, event);
}

void ForgotPasswordViewController::configurationInputTextField() {
    AccountFormKit::setInteraction(getConfirmCode, false);
    connect(mobileNumber, &QLineEdit::textEdited, this, [this] { confirmTextFieldDidChange(); });
    freshPassWord->setEchoMode(QLineEdit::Password);
    // The reset button's state is judged on each password edit, using the current phone and code
    // as well.
    connect(freshPassWord, &QLineEdit::textEdited, this, [this] { resetPasswordTextFieldDidChange(); });
    new LengthFilter(mobileNumber, LengthFilter::kPhoneLimit);
    new LengthFilter(confirmCode, LengthFilter::kSmsCodeLimit);
    new LengthFilter(freshPassWord, LengthFilter::kPasswordLimit);
}

void ForgotPasswordViewController::confirmTextFieldDidChange() {
    AccountFormKit::phoneChanged(mobileNumber->text(), getConfirmCode, kBadPhoneTip);
}

void ForgotPasswordViewController::resetPasswordTextFieldDidChange() {
    LoginViewController::paintSubmitButton(resetPassword, false);
    // The button is enabled for a 6 to 16 character password with an 11-character phone and an
    // exactly 6-character code; a 5-character password keeps it disabled.
    const qsizetype password = freshPassWord->text().size();
    if (password >= 6 && password <= 16 && mobileNumber->text().size() == 11 && confirmCode->text().size() == 6)
        LoginViewController::paintSubmitButton(resetPassword, true);
    else
        AccountFormKit::setInteraction(resetPassword, false);
}

void ForgotPasswordViewController::encryptionButtonPressed() {
    // True when the password is currently shown, so each tap flips the mode: from Password it goes
    // to Normal with the open-eye image, and back again.
    const bool secure = freshPassWord->echoMode() != QLineEdit::Password;
    freshPassWord->setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal);
    encryptionButton->setBackgroundImage(PopupCard::imageNamed(secure ? kEyeHidden : kEyeShown),
                                         platform::StateButton::Normal);
    // Repaints the button so the new image shows at once.
    encryptionButton->update();
}

void ForgotPasswordViewController::getConfirmodeFirst() {
    // The first request carries no picture code; getConfirmCodeSecond resends it with the typed
    // one.
    sendCodeRequest(QString(), false);
}

void ForgotPasswordViewController::getConfirmCodeSecond(const QString& validcode) {
    sendCodeRequest(validcode, true);
}

void ForgotPasswordViewController::sendCodeRequest(const QString& validcode, bool withPicture) {
    const auto describe = [&](PassportGetCodeApi& api) {
        api.setCodeType(PassportGetCodeApi::CodeType::Reset);
        // Only the second request adds the picture code and LoginSequence's key, with an empty
        // third argument.
        if (withPicture)
            api.setVaildCode(validcode, LoginSequence::vcodekey(), QString());
    };
    const QPointer<ForgotPasswordViewController> self(this);
    AccountFormKit::requestSmsCode(this, mobileNumber->text(), describe, [self](const QString& token) {
        if (self)
            self->m_tokencode = token;
    });
}

void ForgotPasswordViewController::resetPasswordPressed() {
    const QString phone = mobileNumber->text();
    const QString code = confirmCode->text();
    const QString password = freshPassWord->text();
    // The same phone rule as the button's enabled state: a longer paste never goes out.
    if (phone.size() != 11 || code.size() < 6 || password.size() < 6)
        return;
    auto api = BaseApi::create<PassportResetPwd>();
    // Not the screen's running request, nor bound to the screen: the password changes at the service
    // whether or not the user stays, so the new ticket is kept whenever the answer comes.
    api->setMobileNumber(phone, password, code, m_tokencode);
    const QPointer<ForgotPasswordViewController> self(this);
    // The success block reads the reply through raw.
    BaseApi* raw = api.get();
    api->finishBlock(
        nullptr,
        [raw, self, phone](const QVariant&) {
            // Only a result code of exactly 0 counts as accepted; a missing or non-zero code ends
            // here without a tip.
            const std::optional<qint64> result = BaseApi::readCode(raw->resultDict());
            if (!result || *result != 0)
                return;
            // A missing data object reads as empty, so the ticket is empty and resetAccepted shows
            // the server error.
            const QJsonObject data =
                JsonRead::object(raw->resultDict(), QStringLiteral("data")).value_or(QJsonObject());
            // Called even when the page is gone, since the ticket is stored regardless; screen
            // tells resetAccepted whether there is still a page to act on.
            resetAccepted(self, JsonRead::text(data, QStringLiteral("ppu")).value_or(QString()), phone);
        },
        nullptr,
        [self](const QString&) {
            // A network failure is shown only while the page still exists.
            if (self)
                ShowTipManager::showTip(AccountFormKit::kNetworkErrorTip);
        });
    api->startRequest();
}

void ForgotPasswordViewController::resetAccepted(const QPointer<ForgotPasswordViewController>& screen,
                                                 const QString& ticket, const QString& phone) {
    if (ticket.isEmpty()) {
        // An acceptance without a ticket signs nobody in; whoever is stored stays stored.
        qCWarning(lcAccount) << "reset reply carries no ticket";
        ShowTipManager::showTip(BaseApi::kServerErrorText);
        return;
    }
    UserInfoModel* user = UserInfoModel::defaultUser();
    // The ticket is stored before the check runs, so the user counts as signed in with it whatever
    // the check answers.
    user->setUserPPU(ticket);
    // The phone the code was sent to and the reset was made for, whatever the field holds now.
    user->setUserPhoneNumber(phone);
    // The cookie is set only when ppuCookie can build one from the ticket.
    if (const std::optional<QNetworkCookie> cookie = UserInfoModel::ppuCookie(ticket))
        platform::CookieStore::setCookie(*cookie);

    auto check = BaseApi::create<CheckLoginApi>();
    check->setPPU(ticket);
    // The first block takes down the wait that is shown just before the request starts.
    check->finishBlock([] { ShowTipManager::hideLoadingInKeyWindow(); },
                       [screen](const QVariant&) {
                           // A new sign-in gives back the gesture attempts, as after a login.
                           LockRecords::resetFailures();
                           // The gesture failures are cleared even if the page has closed;
                           // everything after this needs the page.
                           if (!screen)
                               return;
                           screen->dismissViewController(false);
                           // Only a record known to be absent asks for a pattern: a keyring that cannot be read would
                           // neither show nor take one.
                           const auto askForPattern = [] {
                               if (LockRecords::record() == LockRecords::Record::Absent)
                                   TKTabBarController::presentSettingGestureController();
                           };
                           // If the lock records are already loaded, the record is checked now;
                           // otherwise they are loaded first and the same check runs as the load
                           // callback.
                           if (LockRecords::loaded())
                               askForPattern();
                           else
                               LockRecords::load(askForPattern, LoginSequence::instance());
                       },
                       [screen](const QString& message) {
                           // A failed check with an empty message shows no tip.
                           if (screen && !message.isEmpty())
                               ShowTipManager::showTip(message);
                       },
                       [screen](const QString&) {
                           // A network failure of the check is shown only while the page exists.
                           if (screen)
                               ShowTipManager::showTip(AccountFormKit::kNetworkErrorTip);
                       });
    // The check is part of the reset the user tapped for: the wait stays up until it has answered.
    ShowTipManager::showPassportLoadingInKeyWindow();
    // Started only after the wait is shown, so a fast answer cannot hide it before it appears.
    check->startRequest();
}

} // namespace vexlo
