/*
 * Runs the SMS-code sign-in page. viewDidLoad styles the view, builds the header picture, the
 * white phone-and-code panel and the submit button, wires both buttons and then locks them until
 * the input allows them. Phone edits go through AccountFormKit::phoneChanged for the code button.
 * The code field's LengthFilter reports each edit to codeEdited for the submit button. Both code
 * requests go through sendCodeRequest, whose answered token is kept in m_tokencode and sent with
 * the login; resize events of the page are filtered so the layout follows the view.
 */
#include "account/ConformCodeLoginViewController.h"

#include "account/AccountFormKit.h"
#include "account/LengthFilter.h"
#include "account/LoginSequence.h"
#include "account/LoginViewController.h"
#include "account/PassConformLoginApi.h"
#include "account/PassportBaseApi.h"
#include "account/PassportGetCodeApi.h"
#include "account/PopupCard.h"
#include "platform/ui/AppWindow.h"

#include <QEvent>

namespace vexlo {
namespace {

constexpr int kCodeLoginPanelHeight = 89;
const QColor kCodeLoginBackground(245, 246, 245);

} // namespace

ConformCodeLoginViewController::ConformCodeLoginViewController(QObject* parent) : LoginBaseViewController(parent) {}

void ConformCodeLoginViewController::viewDidLoad() {
    LoginBaseViewController::viewDidLoad();
    setNavigationbBarNOFullScreen();
    addKeyBroadDetection();
    view()->setAutoFillBackground(true);
    QPalette palette = view()->palette();
    palette.setColor(QPalette::Window, kCodeLoginBackground);
    view()->setPalette(palette);
    confirgureSubView();
    // These connections need the buttons that confirgureSubView has just created, so the two steps
    // cannot swap.
    connect(getConfirmCode, &QAbstractButton::clicked, this, [this] { getConfirmodeFirst(); });
    connect(conformLoginButton, &QPushButton::clicked, this, [this] {
        loginConformButton();
        AccountFormKit::waitOnButton(conformLoginButton);
    });
    setTitle(kTitle);
    // Runs last: it disables both buttons and installs the length filters on the fields created
    // above.
    configurationLoginUI();
}

void ConformCodeLoginViewController::confirgureSubView() {
    QWidget* page = view();
    m_header = new QLabel(page);
    m_header->setObjectName(QStringLiteral("smsLoginHeader"));
    m_header->setPixmap(PopupCard::imageNamed(QStringLiteral("login_img.png")));
    m_header->setScaledContents(true);

    m_panel = AccountFormKit::whitePanel(page);

    m_phoneTitle = AccountFormKit::fieldTitle(QStringLiteral("手机号"), m_panel);
    getConfirmCode = AccountFormKit::codeButton(m_panel);
    getConfirmCode->setObjectName(QStringLiteral("getConfirmCode"));
    m_buttonLine = AccountFormKit::hairline(m_panel);
    teleponeNumber =
        AccountFormKit::textField(QStringLiteral("teleponeNumber"), QStringLiteral("请输入手机号"), true, m_panel);
    m_line = AccountFormKit::hairline(m_panel);

    m_codeTitle = AccountFormKit::fieldTitle(QStringLiteral("验证码"), m_panel);
    conformCodeText =
        AccountFormKit::textField(QStringLiteral("conformCodeText"), QStringLiteral("请输入验证码"), true, m_panel);

    conformLoginButton = new QPushButton(QStringLiteral("验证并登录"), page);
    conformLoginButton->setObjectName(QStringLiteral("conformLoginButton"));
    conformLoginButton->setFocusPolicy(Qt::NoFocus);
    LoginViewController::paintSubmitButton(conformLoginButton, false);

    // From here on, resizes of the page reach eventFilter, which reruns layoutPage; the call below
    // gives the first geometry.
    page->installEventFilter(this);
    layoutPage();
}

void ConformCodeLoginViewController::layoutPage() {
    const int w = view()->width();
    // The header height follows the screen width, not the view width: a 375 px wide screen gives
    // 120 px, so the panel starts at 140.
    const int headerHeight = platform::AppWindow::screenSize().width() * 8 / 25;
    m_header->setGeometry(0, 0, w, headerHeight);
    const int panelTop = headerHeight + 20;
    m_panel->setGeometry(0, panelTop, w, kCodeLoginPanelHeight);
    AccountFormKit::layoutPhoneRow(w, m_phoneTitle, teleponeNumber, getConfirmCode, m_buttonLine, m_line);
    const int fieldLeft = AccountFormKit::kFieldLeft;
    // The code row fills the panel's last kRowHeight pixels; the phone row above is placed by
    // layoutPhoneRow.
    m_codeTitle->setGeometry(15, kCodeLoginPanelHeight - AccountFormKit::kRowHeight, AccountFormKit::kLabelWidth,
                             AccountFormKit::kRowHeight);
    conformCodeText->setGeometry(fieldLeft, kCodeLoginPanelHeight - AccountFormKit::kRowHeight,
                                 std::max(0, w - fieldLeft), AccountFormKit::kRowHeight);
    // 20 px below the panel with 15 px side insets, for example at y 120 + 20 + 89 + 20 = 249.
    conformLoginButton->setGeometry(15, panelTop + kCodeLoginPanelHeight + 20, std::max(0, w - 30), 44);
}

bool ConformCodeLoginViewController::eventFilter(QObject* watched, QEvent* event) {
    // Only resizes of this controller's own view, once loaded, relayout; every event still goes on
    // to the base filter.
    if (event->type() == QEvent::Resize && isViewLoaded() && watched == view())
        layoutPage();
    return LoginBaseViewController::eventFilter(watched, event);
}

void ConformCodeLoginViewController::configurationLoginUI() {
    AccountFormKit::setInteraction(getConfirmCode, false);
    AccountFormKit::setInteraction(conformLoginButton, false);
    connect(teleponeNumber, &QLineEdit::textEdited, this, [this] { confirmTextFieldDidChange(); });
    new LengthFilter(teleponeNumber, LengthFilter::kPhoneLimit);
    auto* codeFilter = new LengthFilter(conformCodeText, LengthFilter::kSmsCodeLimit);
    codeFilter->setEditWatcher([this](int length) { codeEdited(length); });
}

void ConformCodeLoginViewController::codeEdited(int length) {
    // A phone counts as complete only at exactly 11 characters.
    const bool phoneComplete = teleponeNumber->text().size() == 11;
    // The button is first painted disabled and re-enabled only when both fields are complete: a
    // 6-digit code with an 11-digit phone enables it, while 5 digits leave it disabled.
    LoginViewController::paintSubmitButton(conformLoginButton, false);
    if (length == LengthFilter::kSmsCodeLimit && phoneComplete)
        LoginViewController::paintSubmitButton(conformLoginButton, true);
    else
        AccountFormKit::setInteraction(conformLoginButton, false);
    // A refused seventh digit leaves a complete code behind.
    if (length > LengthFilter::kSmsCodeLimit && phoneComplete)
        LoginViewController::paintSubmitButton(conformLoginButton, true);
}

void ConformCodeLoginViewController::confirmTextFieldDidChange() {
    AccountFormKit::phoneChanged(teleponeNumber->text(), getConfirmCode, kBadPhoneTip);
}

void ConformCodeLoginViewController::getConfirmodeFirst() {
    // The first request carries no picture code; getConfirmCodeSecond sends the same request with
    // the typed picture code.
    sendCodeRequest(QString(), false);
}

void ConformCodeLoginViewController::getConfirmCodeSecond(const QString& validcode) {
    sendCodeRequest(validcode, true);
}

void ConformCodeLoginViewController::sendCodeRequest(const QString& validcode, bool withPicture) {
    // Fills the request with the login code type and a text message. Only the second request adds
    // the picture code together with LoginSequence's key.
    const auto describe = [&](PassportGetCodeApi& api) {
        api.setCodeType(PassportGetCodeApi::CodeType::Login);
        api.setTextMessage();
        if (withPicture)
            api.setLoginPictureCode(validcode, LoginSequence::vcodekey());
    };
    // The token is stored only if the page still exists when the answer comes.
    const QPointer<ConformCodeLoginViewController> self(this);
    AccountFormKit::requestSmsCode(this, teleponeNumber->text(), describe, [self](const QString& token) {
        if (self)
            self->m_tokencode = token;
    });
}

void ConformCodeLoginViewController::loginConformButton() {
    // Sends the token of the last answered code request, which stays empty if none has answered.
    PassConformLoginApi::getLoginWithUserName(teleponeNumber->text(), conformCodeText->text(), m_tokencode, this,
                                              nullptr, nullptr);
}

} // namespace vexlo
