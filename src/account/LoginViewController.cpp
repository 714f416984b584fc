/*
 * Builds and runs the password login screen: a header picture, a white panel with phone and
 * password rows, the submit button and two link buttons. They are laid out by hand from the page
 * width and laid out again on each page resize. Length filters cap the fields at 11 and 16 units.
 * The password row's edits make the button active once both fields are long enough. A tap sends
 * the login with this screen as its controller; the picture-code card sends it again with a code.
 * The other buttons push the other login screens, and the close button goes back to the first tab.
 */
#include "account/LoginViewController.h"

#include "account/AccountFormKit.h"
#include "account/ConformCodeLoginViewController.h"
#include "account/ForgotPasswordViewController.h"
#include "account/LengthFilter.h"
#include "account/PassportLoginApi.h"
#include "account/PopupCard.h"
#include "account/RegisterViewController.h"
#include "base/models/KZExtensionString.h"
#include "base/session/LockRecords.h"
#include "base/session/UserInfoModel.h"
#include "base/uikit/KZExtension.h"
#include "base/uikit/ShowTipManager.h"
#include "platform/ui/AppWindow.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/StateButton.h"
#include "platform/ui/TabBarController.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vexlo {
namespace {

// The placeholder grey is also the disabled submit button's title colour.
constexpr quint32 kPlaceholderColor = 0xFFA6A6A6;
constexpr quint32 kLabelColor = 0xFF323232;
constexpr quint32 kLineColor = 0xFFF6F6F6;
// The panel holds two 44-high rows, and 89 leaves one unit between them for the separator at y 44;
// the password row starts at 89 - 44 = 45.
constexpr int kRowHeight = 44;
constexpr int kPanelHeight = 89;
const QColor kLinkColor(71, 146, 248);
const QColor kBackground(245, 246, 245);
// The phone's standard orange.
const QColor kRegisterColor(255, 127, 0);

// Gives the colour as #AARRGGBB, so the alpha stays in the style sheet text.
QString css(const QColor& color) {
    return color.name(QColor::HexArgb);
}

} // namespace

LoginViewController::LoginViewController(QObject* parent) : LoginBaseViewController(parent) {}

// Shared by the input screens: a frameless field with a clear button and a grey placeholder, and a
// transparent style sheet so the white panel shows through.
void LoginViewController::setTextField(QLineEdit* field, const QString& placeHodler) {
    field->setFrame(false);
    field->setClearButtonEnabled(true);
    field->setPlaceholderText(placeHodler);
    QPalette palette = field->palette();
    palette.setColor(QPalette::PlaceholderText, KZExtension::colorWithInt(kPlaceholderColor));
    field->setPalette(palette);
    // The placeholder is bold 14. The field draws it in its own font, so the field is bold while it
    // shows the placeholder (empty) and plain 14 once it holds text.
    const auto showFont = [field](const QString& text) {
        QFont font = field->font();
        font.setPixelSize(14);
        font.setBold(text.isEmpty());
        // Skips setFont when nothing changes, which is every edit except the first character typed
        // and the last one deleted.
        if (font != field->font())
            field->setFont(font);
    };
    // Applied once for the text already there, then on each change; the field is the connection's
    // context, so the lambda is dropped with it.
    showFont(field->text());
    QObject::connect(field, &QLineEdit::textChanged, field, showFont);
    field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
}

void LoginViewController::setLabel(QLabel* label) {
    QFont font = label->font();
    font.setPixelSize(16);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, KZExtension::colorWithInt(kLabelColor));
    label->setPalette(palette);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setTextFormat(Qt::PlainText);
}

// The disabled look only repaints; it leaves the button's interaction as it was, so callers switch
// that off themselves, as passwordTextFieldDidChange does.
void LoginViewController::paintSubmitButton(QPushButton* button, bool enabled) {
    const QColor background = enabled ? KZExtension::colorWithInt(KZExtension::kThemeOrange) : QColor(227, 229, 230);
    const QColor title = enabled ? QColor(Qt::white) : KZExtension::colorWithInt(kPlaceholderColor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 4px; "
                                         "font-size: 18px; }")
                              .arg(css(background), css(title)));
    if (enabled)
        setSubmitInteraction(button, true);
}

void LoginViewController::setSubmitInteraction(QPushButton* button, bool on) {
    // Off, the button lets taps fall through as an inert view does.
    button->setAttribute(Qt::WA_TransparentForMouseEvents, !on);
}

// The order matters: confirgureSubView creates the buttons the connections below use, and
// configurationInputTextField needs the fields it made.
void LoginViewController::viewDidLoad() {
    LoginBaseViewController::viewDidLoad();
    addKeyBroadDetection();
    setNavigationbBarNOFullScreen();
    confirgureSubView();
    // A tap sends the login without a picture code, then hands the button to
    // AccountFormKit::waitOnButton.
    connect(loginButton, &QPushButton::clicked, this, [this] {
        getConfirmodeFirst();
        AccountFormKit::waitOnButton(loginButton);
    });
    connect(forgetPasswdBtn, &QAbstractButton::clicked, this, [this] { forgetPasswordButtonPressed(); });
    connect(bindingButton, &QAbstractButton::clicked, this, [this] { bingButtonPress(); });
    view()->setAutoFillBackground(true);
    QPalette palette = view()->palette();
    palette.setColor(QPalette::Window, kBackground);
    view()->setPalette(palette);
    setTitle(QStringLiteral("登录"));
    rightBarButtomItemWithTitle(QStringLiteral("注册"), kRegisterColor, [this] { registerButtonPressed(); });
    leftBarButtomItemWithImage(PopupCard::imageNamed(QStringLiteral("login_icon_close.png")), [this] { barTouch(); });
    configurationInputTextField();
}

void LoginViewController::viewWillAppear(bool animated) {
    LoginBaseViewController::viewWillAppear(animated);
    // Showing the login screen always leaves the app logged out. When it is shown because the gesture
    // records could not be read, the keyring keeps the ticket: the next launch that reads them locks.
    if (LockRecords::unreadable())
        UserInfoModel::setAsideUserLoginInfoPPUAndCookie();
    else
        UserInfoModel::clearUserLoginInfoPPUAndCookie();
}

// The page is the parent of the header, panel, submit button and links, while the rows and
// separator sit in the panel, so their geometry is relative to the panel.
void LoginViewController::confirgureSubView() {
    QWidget* page = view();
    m_header = new QLabel(page);
    m_header->setObjectName(QStringLiteral("loginHeader"));
    static_cast<QLabel*>(m_header)->setPixmap(PopupCard::imageNamed(QStringLiteral("login_img.png")));
    static_cast<QLabel*>(m_header)->setScaledContents(true);

    m_panel = new QWidget(page);
    m_panel->setAutoFillBackground(true);
    QPalette white = m_panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_panel->setPalette(white);

    m_userLabel = new QLabel(QStringLiteral("账户名"), m_panel);
    setLabel(m_userLabel);
    userNameLabel = new QLineEdit(m_panel);
    userNameLabel->setObjectName(QStringLiteral("userNameLabel"));
    setTextField(userNameLabel, QStringLiteral("请输入手机号"));
    // Only a hint to the input method; the LengthFilter installed later turns it into a
    // digits-only rule for this field.
    userNameLabel->setInputMethodHints(Qt::ImhDigitsOnly);

    m_line = new QWidget(m_panel);
    m_line->setAutoFillBackground(true);
    QPalette line = m_line->palette();
    line.setColor(QPalette::Window, KZExtension::colorWithInt(kLineColor));
    m_line->setPalette(line);

    m_passwordTitle = new QLabel(QStringLiteral("密码"), m_panel);
    setLabel(m_passwordTitle);
    passwordLabel = new QLineEdit(m_panel);
    passwordLabel->setObjectName(QStringLiteral("passwordLabel"));
    setTextField(passwordLabel, QStringLiteral("请输入密码"));

    loginButton = new QPushButton(QStringLiteral("登录"), page);
    loginButton->setObjectName(QStringLiteral("loginButton"));
    loginButton->setFocusPolicy(Qt::NoFocus);
    // Starts in the disabled look; configurationInputTextField also turns its taps off.
    paintSubmitButton(loginButton, false);

    // Both links share a blue 13-pixel title and take no focus, so tapping them leaves the fields'
    // focus alone.
    const auto link = [page](const QString& title) {
        auto* button = new platform::StateButton(page);
        button->setText(title);
        button->setTitleColor(kLinkColor, platform::StateButton::Normal);
        QFont font = button->font();
        font.setPixelSize(13);
        button->setFont(font);
        button->setFocusPolicy(Qt::NoFocus);
        return button;
    };
    forgetPasswdBtn = link(QStringLiteral("忘记密码?"));
    forgetPasswdBtn->setObjectName(QStringLiteral("forgetPasswdBtn"));
    forgetPasswdBtn->setContentHorizontalAlignment(Qt::AlignRight);
    bindingButton = link(QStringLiteral("手机动态码登录"));
    bindingButton->setObjectName(QStringLiteral("bindingButton"));
    bindingButton->setContentHorizontalAlignment(Qt::AlignLeft);

    // The page's resizes reach eventFilter, which lays it out again; the first layout is done here
    // at once.
    page->installEventFilter(this);
    layoutPage();
}

// Worked example with a 375-wide screen and page: the header is 375 * 8 / 25 = 120 high, the panel
// runs from 140 to 229, the button from 249 to 293, and both links sit at 313. The header follows
// the screen's width, not the page's.
void LoginViewController::layoutPage() {
    QWidget* page = view();
    const int w = page->width();
    const int headerHeight = platform::AppWindow::screenSize().width() * 8 / 25;
    m_header->setGeometry(0, 0, w, headerHeight);
    const int panelTop = headerHeight + 20;
    m_panel->setGeometry(0, panelTop, w, kPanelHeight);
    m_userLabel->setGeometry(15, 0, 78, kRowHeight);
    // Fields start at 93, right after the 15 + 78 of the label; std::max keeps widths from going
    // negative on a page narrower than the offset.
    userNameLabel->setGeometry(93, 0, std::max(0, w - 93), kRowHeight);
    m_line->setGeometry(15, kRowHeight, std::max(0, w - 15), 1);
    m_passwordTitle->setGeometry(15, kPanelHeight - kRowHeight, 78, kRowHeight);
    passwordLabel->setGeometry(93, kPanelHeight - kRowHeight, std::max(0, w - 93), kRowHeight);
    const int buttonTop = panelTop + kPanelHeight + 20;
    loginButton->setGeometry(15, buttonTop, std::max(0, w - 30), 44);
    const int linksTop = buttonTop + 44 + 20;
    forgetPasswdBtn->setGeometry(w - 100, linksTop, 100, 13);
    bindingButton->setGeometry(15, linksTop, 100, 13);
}

// Only resizes of the page itself trigger a layout; every event still goes on to the base class,
// whose answer is returned.
bool LoginViewController::eventFilter(QObject* watched, QEvent* event) {
    if (isViewLoaded() && watched == view() && event->type() == QEvent::Resize)
        layoutPage();
    return LoginBaseViewController::eventFilter(watched, event);
}

// The handlers listen to textEdited, so text set from code does not run them. The filters take
// their field as parent and install themselves as its validator.
void LoginViewController::configurationInputTextField() {
    setSubmitInteraction(loginButton, false);
    connect(userNameLabel, &QLineEdit::textEdited, this, [this] { userNameTextFieldDidChange(); });
    connect(passwordLabel, &QLineEdit::textEdited, this, [this] { passwordTextFieldDidChange(); });
    passwordLabel->setEchoMode(QLineEdit::Password);
    new LengthFilter(userNameLabel, LengthFilter::kPhoneLimit);
    new LengthFilter(passwordLabel, LengthFilter::kPasswordLimit);
}

// The number is checked only at its full 11 characters; one that fails checkTelNumber shows a tip
// and switches the button's taps off, leaving its look unchanged.
void LoginViewController::userNameTextFieldDidChange() {
    const QString phone = userNameLabel->text();
    if (phone.size() == 11 && !KZExtension::checkTelNumber(phone)) {
        ShowTipManager::showTip(kBadPhoneTip);
        setSubmitInteraction(loginButton, false);
    }
}

// Repainted disabled on every edit, then enabled when the password has at least 6 characters and
// the phone exactly 11; for example, a 5-character password keeps the button grey and its taps
// off.
void LoginViewController::passwordTextFieldDidChange() {
    paintSubmitButton(loginButton, false);
    if (passwordLabel->text().size() >= 6 && userNameLabel->text().size() == 11)
        paintSubmitButton(loginButton, true);
    else
        setSubmitInteraction(loginButton, false);
}

// Both fields are read at the moment of the call, so the request carries whatever they hold then.
void LoginViewController::getConfirmodeFirst() {
    PassportLoginApi::getLoginWithUserName(userNameLabel->text(), passwordLabel->text(), this, nullptr, nullptr, true);
}

// Called by the picture-code card with the typed code; the same fields are sent, with false and
// the code in place of the first call's true.
void LoginViewController::getConfirmCodeSecond(const QString& validcode) {
    PassportLoginApi::getLoginWithUserName(userNameLabel->text(), passwordLabel->text(), this, nullptr, nullptr, false,
                                           validcode);
}

// Outside a navigation stack the tap does nothing; each tap creates a new registration screen.
void LoginViewController::registerButtonPressed() {
    if (platform::NavigationController* navigation = navigationController())
        navigation->pushViewController(new RegisterViewController, true);
}

void LoginViewController::forgetPasswordButtonPressed() {
    if (platform::NavigationController* navigation = navigationController())
        navigation->pushViewController(new ForgotPasswordViewController, true);
}

void LoginViewController::bingButtonPress() {
    if (platform::NavigationController* navigation = navigationController())
        navigation->pushViewController(new ConformCodeLoginViewController, true);
}

// Leaves the login by going back to the first tab. Without a phone window whose root is a tab bar
// controller, nothing happens.
void LoginViewController::barTouch() {
    auto* window = qobject_cast<platform::PhoneWindow*>(platform::AppWindow::keyWindow());
    auto* root = qobject_cast<platform::TabBarController*>(window ? window->rootViewController() : nullptr);
    if (!root)
        return;
    const QList<platform::ViewController*> tabs = root->viewControllers();
    // The second tab's presented screen is dismissed only when there are at least two tabs, and
    // the first tab pops one screen without animation before it is selected.
    if (tabs.size() > 1)
        tabs.at(1)->dismissViewController(true);
    if (!tabs.isEmpty()) {
        if (auto* home = qobject_cast<platform::NavigationController*>(tabs.at(0)))
            home->popViewController(false);
    }
    root->setSelectedIndex(0);
}

} // namespace vexlo
