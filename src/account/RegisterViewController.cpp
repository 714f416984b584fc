/*
 * Builds and runs the sign-up screen: a header picture, a white panel with phone, SMS-code and
 * password rows, and a submit button below it. viewDidLoad builds the widgets and then wires them.
 * layoutPage places them, and the event filter reruns it on every resize of the page. Edits to the
 * phone and password fields gate the code and submit buttons. The code request stores its reply
 * token in m_tokencode, which the registration request sends along; an accepted registration (code
 * 0) marks the user as newly registered, keeps any returned ticket and signs in.
 */
#include "account/RegisterViewController.h"

#include "account/AccountFormKit.h"
#include "account/LengthFilter.h"
#include "account/LoginSequence.h"
#include "account/LoginViewController.h"
#include "account/PassportGetCodeApi.h"
#include "account/PassportLoginApi.h"
#include "account/PassportRegisterApi.h"
#include "account/PopupCard.h"
#include "base/models/JsonRead.h"
#include "base/session/UserInfoModel.h"
#include "base/uikit/KZExtension.h"
#include "base/uikit/ShowTipManager.h"
#include "platform/core/Defaults.h"
#include "platform/ui/AppWindow.h"
#include "platform/ui/NavigationController.h"

#include <QEvent>

namespace vexlo {
namespace {

// Height of the white panel that holds all three rows; layoutPage places the code and password
// rows upward from its bottom edge.
constexpr int kRegisterPanelHeight = 134;
constexpr quint32 kRegisterBackground = 0xFFF1F2F3;

} // namespace

RegisterViewController::RegisterViewController(QObject* parent) : LoginBaseViewController(parent) {}

void RegisterViewController::viewDidLoad() {
    LoginBaseViewController::viewDidLoad();
    setNavigationbBarNOFullScreen();
    // The widgets must exist before the connections below and before configurationInputTextField,
    // which reads them.
    confirgureSubView();
    connect(getConfirmCode, &QAbstractButton::clicked, this, [this] { getConfirmodeFirst(); });
    connect(registerButton, &QPushButton::clicked, this, [this] {
        rigisterButton();
        AccountFormKit::waitOnButton(registerButton);
    });
    setTitle(kTitle);
    // Without autoFillBackground, the Window colour set below would not be painted.
    view()->setAutoFillBackground(true);
    QPalette palette = view()->palette();
    palette.setColor(QPalette::Window, KZExtension::colorWithInt(kRegisterBackground));
    view()->setPalette(palette);
    rightBarButtomItemWithTitle(QStringLiteral("登录"), KZExtension::colorWithInt(KZExtension::kThemeOrange),
                                [this] { loginAction(); });
    addKeyBroadDetection();
    configurationInputTextField();
}

void RegisterViewController::confirgureSubView() {
    QWidget* page = view();
    m_header = new QLabel(page);
    m_header->setObjectName(QStringLiteral("registerHeader"));
    m_header->setPixmap(PopupCard::imageNamed(QStringLiteral("register_img")));
    m_header->setScaledContents(true);

    m_panel = AccountFormKit::whitePanel(page);

    m_phoneTitle = AccountFormKit::fieldTitle(QStringLiteral("手机号"), m_panel);
    getConfirmCode = AccountFormKit::codeButton(m_panel);
    getConfirmCode->setObjectName(QStringLiteral("getConfirmCode"));
    m_buttonLine = AccountFormKit::hairline(m_panel);
    mobileNumber =
        AccountFormKit::textField(QStringLiteral("mobileNumber"), QStringLiteral("请输入手机号"), true, m_panel);
    m_line1 = AccountFormKit::hairline(m_panel);

    m_codeTitle = AccountFormKit::fieldTitle(QStringLiteral("验证码"), m_panel);
    confirmText =
        AccountFormKit::textField(QStringLiteral("confirmText"), QStringLiteral("验证短信中的数字"), true, m_panel);
    m_line2 = AccountFormKit::hairline(m_panel);

    m_passwordTitle = AccountFormKit::fieldTitle(QStringLiteral("密码"), m_panel);
    passWord = AccountFormKit::textField(QStringLiteral("passWord"), QStringLiteral("6-16个字符"), false, m_panel);

    registerButton = new QPushButton(QStringLiteral("注册"), page);
    registerButton->setObjectName(QStringLiteral("registerButton"));
    registerButton->setFocusPolicy(Qt::NoFocus);
    LoginViewController::paintSubmitButton(registerButton, false);

    // The filter makes every later resize of the page rerun layoutPage; the call after it lays out
    // once for the current size.
    page->installEventFilter(this);
    layoutPage();
}

void RegisterViewController::layoutPage() {
    const int w = view()->width();
    // Header height follows the screen width, not the view's: a 375-wide screen gives 375 * 8 / 25
    // = 120, so the panel starts at 120 and the button at 120 + 134 + 20 = 274.
    const int headerHeight = platform::AppWindow::screenSize().width() * 8 / 25;
    m_header->setGeometry(0, 0, w, headerHeight);
    m_panel->setGeometry(0, headerHeight, w, kRegisterPanelHeight);
    AccountFormKit::layoutPhoneRow(w, m_phoneTitle, mobileNumber, getConfirmCode, m_buttonLine, m_line1);
    const int fieldLeft = AccountFormKit::kFieldLeft;
    // The code title is centred 67 above the panel's bottom, the code field ends on the hairline
    // 45 above it, and the password row sits on the bottom edge. The max(0, …) widths stay
    // non-negative while the view is narrower than the margins, e.g. at width 0.
    m_codeTitle->setGeometry(15, kRegisterPanelHeight - 67 - AccountFormKit::kRowHeight / 2,
                             AccountFormKit::kLabelWidth, AccountFormKit::kRowHeight);
    confirmText->setGeometry(fieldLeft, kRegisterPanelHeight - 45 - AccountFormKit::kRowHeight,
                             std::max(0, w - fieldLeft), AccountFormKit::kRowHeight);
    m_line2->setGeometry(15, kRegisterPanelHeight - 45, std::max(0, w - 15), 1);
    m_passwordTitle->setGeometry(15, kRegisterPanelHeight - AccountFormKit::kRowHeight, AccountFormKit::kLabelWidth,
                                 AccountFormKit::kRowHeight);
    passWord->setGeometry(fieldLeft, kRegisterPanelHeight - AccountFormKit::kRowHeight, std::max(0, w - fieldLeft),
                          AccountFormKit::kRowHeight);
    registerButton->setGeometry(15, headerHeight + kRegisterPanelHeight + 20, std::max(0, w - 30), 44);
}

bool RegisterViewController::eventFilter(QObject* watched, QEvent* event) {
    // Only resizes of the view itself, once loaded, relayout; the event always goes on to the base
    // filter, so nothing is swallowed.
    if (event->type() == QEvent::Resize && isViewLoaded() && watched == view())
        layoutPage();
    return LoginBaseViewController::eventFilter(watched, event);
}

void RegisterViewController::configurationInputTextField() {
    // Both buttons start inert; the phone and password handlers below are what turn them on.
    AccountFormKit::setInteraction(getConfirmCode, false);
    AccountFormKit::setInteraction(registerButton, false);
    // textEdited fires on user edits only, not on setText, so filling a field from code does not
    // re-check the buttons.
    connect(mobileNumber, &QLineEdit::textEdited, this, [this] { mobileTextFieldDidChange(); });
    connect(passWord, &QLineEdit::textEdited, this, [this] { passwordTextFieldDidChange(); });
    passWord->setEchoMode(QLineEdit::Password);
    new LengthFilter(mobileNumber, LengthFilter::kPhoneLimit);
    new LengthFilter(confirmText, LengthFilter::kSmsCodeLimit);
    new LengthFilter(passWord, LengthFilter::kPasswordLimit);
}

void RegisterViewController::mobileTextFieldDidChange() {
    AccountFormKit::phoneChanged(mobileNumber->text(), getConfirmCode, kBadPhoneTip);
}

void RegisterViewController::passwordTextFieldDidChange() {
    // The button is painted disabled first and repainted enabled only when every length matches.
    // For example, an 11-digit phone, a 6-digit code and "abc123" (6 characters) enable it, while
    // a 17-character password leaves it disabled and not interactive.
    LoginViewController::paintSubmitButton(registerButton, false);
    const qsizetype password = passWord->text().size();
    if (password >= 6 && password <= 16 && confirmText->text().size() == 6 && mobileNumber->text().size() == 11)
        LoginViewController::paintSubmitButton(registerButton, true);
    else
        AccountFormKit::setInteraction(registerButton, false);
}

void RegisterViewController::loginAction() {
    // With no navigation controller, the tap does nothing.
    if (platform::NavigationController* navigation = navigationController())
        navigation->popViewController(false);
}

void RegisterViewController::getConfirmodeFirst() {
    sendCodeRequest(QString(), false);
}

void RegisterViewController::getConfirmCodeSecond(const QString& validcode) {
    sendCodeRequest(validcode, true);
}

void RegisterViewController::sendCodeRequest(const QString& validcode, bool withPicture) {
    // describe always sets the register code type, and it adds the picture code with
    // LoginSequence's key only on the retry from getConfirmCodeSecond.
    const auto describe = [&](PassportGetCodeApi& api) {
        api.setCodeType(PassportGetCodeApi::CodeType::Register);
        if (withPicture)
            api.setVaildCode(validcode, LoginSequence::vcodekey(), QString());
    };
    // The reply may arrive after this screen is gone; the QPointer then turns the token write into
    // a no-op.
    const QPointer<RegisterViewController> self(this);
    AccountFormKit::requestSmsCode(this, mobileNumber->text(), describe, [self](const QString& token) {
        if (self)
            self->m_tokencode = token;
    });
}

void RegisterViewController::rigisterButton() {
    const QString phone = mobileNumber->text();
    const QString code = confirmText->text();
    const QString password = passWord->text();
    // Input that is too short returns with no tip and no request; the password length is checked
    // only by the button gating.
    if (phone.size() < 11 || code.size() < 6)
        return;
    auto api = BaseApi::create<PassportRegisterApi>();
    setRequestApi(api, RequestKind::Login);
    api->bindTo(this);
    // The phone is saved on the default user before the reply, whether or not registration is
    // accepted.
    UserInfoModel::defaultUser()->setUserPhoneNumber(phone);
    // m_tokencode is still empty if no code reply has arrived.
    api->setMobile(phone, code, password, m_tokencode);
    const QPointer<RegisterViewController> self(this);
    BaseApi* raw = api.get();
    // The new account signs in with what was registered, whatever the fields hold by the time the
    // reply comes.
    api->finishBlock(
        nullptr,
        [raw, self, phone, password](const QVariant&) {
            // A reply without a readable code, a code other than 0, or one arriving after the
            // screen is gone ends here silently.
            const std::optional<qint64> result = BaseApi::readCode(raw->resultDict());
            if (!self || !result || *result != 0)
                return;
            UserInfoModel* user = UserInfoModel::defaultUser();
            user->setIsFirstRegister(QString::fromLatin1(platform::Defaults::kYes));
            const QJsonObject data =
                JsonRead::object(raw->resultDict(), QStringLiteral("data")).value_or(QJsonObject());
            // A missing data object or ppu value leaves the stored ticket as it was; only a
            // non-empty one replaces it.
            const QString ticket = JsonRead::text(data, QStringLiteral("ppu")).value_or(QString());
            if (!ticket.isEmpty())
                user->setUserPPU(ticket);
            PassportLoginApi::getLoginWithUserName(phone, password, self, nullptr, nullptr, true);
        },
        nullptr,
        [self](const QString&) {
            // Failure path: the tip is shown only while the screen still exists.
            if (self)
                ShowTipManager::showTip(AccountFormKit::kNetworkErrorTip);
        });
    api->startRequest();
}

} // namespace vexlo
