/*
 * Runs the account-security screen as a column of rows under the view. Rows 0 to 2 are menu cells
 * whose taps go to didSelectRow; row 3 exists only when DeviceInfo reports a fingerprint sensor,
 * and is the fingerprint cell with this screen as its delegate for the alert. The gesture row
 * opens the setting screen directly only for an absent record; otherwise it asks for the login
 * password through CallActivityView. The phone and password captured there are kept so that a
 * picture-code demand can resend the same login through repeatLogin, and forgetLogin drops them
 * when the login sequence finishes or the view disappears. Layout follows the view's resizes
 * through the event filter.
 */
#include "security/PwdManageViewController.h"

#include "account/CallActivityView.h"
#include "account/ConfirmView.h"
#include "account/LoginSequence.h"
#include "account/PassportLoginApi.h"
#include "base/session/LockRecords.h"
#include "base/uikit/KZAlertView.h"
#include "base/uikit/KZExtension.h"
#include "platform/core/AppConfig.h"
#include "platform/core/DeviceInfo.h"
#include "platform/ui/AppWindow.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/UrlOpener.h"
#include "security/GesTureTableViewCell.h"
#include "security/PwdTableViewCell.h"
#include "security/VXLockViewController.h"
#include "shell/TKTabBarController.h"
#include "web/WebViewController.h"

#include <QEvent>
#include <QUrl>

namespace vexlo {
namespace {

constexpr int kGestureRow = 2;

platform::ViewController* windowRoot() {
    auto* window = qobject_cast<platform::PhoneWindow*>(platform::AppWindow::keyWindow());
    return window ? window->rootViewController() : nullptr;
}

} // namespace

PwdManageViewController::PwdManageViewController(QObject* parent) : LoginBaseViewController(parent) {
    // The credentials go as soon as any login ends, even while this screen stays up.
    connect(LoginSequence::instance(), &LoginSequence::loginFinished, this, &PwdManageViewController::forgetLogin);
}

void PwdManageViewController::viewDidLoad() {
    LoginBaseViewController::viewDidLoad();
    view()->setAutoFillBackground(true);
    QPalette palette = view()->palette();
    palette.setColor(QPalette::Window, KZExtension::colorWithInt(0xFFF1F2F3));
    view()->setPalette(palette);
    // The filter relays the view's resizes to layoutTable.
    view()->installEventFilter(this);
    rightBarButtomItemWithImage(QPixmap(), nullptr);
    configurationTableView();
    setTitle(kTitle);
    setHidesBottomBarWhenPushed(true);
}

void PwdManageViewController::viewWillAppear(bool animated) {
    LoginBaseViewController::viewWillAppear(animated);
    if (platform::TabBarController* tabs = tabBarController())
        tabs->setTabBarHidden(true);
}

void PwdManageViewController::viewWillDisappear(bool animated) {
    LoginBaseViewController::viewWillDisappear(animated);
    forgetLogin();
}

void PwdManageViewController::configurationTableView() {
    // This order fixes what didSelectRow's cases and kGestureRow point at; with the sensor row
    // added there are four rows and index 3 is the fingerprint cell.
    dataArray = {kLoginPasswordTitle, kTradePasswordTitle, kGestureTitle};
    if (platform::DeviceInfo::hasFingerprintSensor(platform::DeviceInfo::modelIdentifier()))
        dataArray << kFingerprintTitle;

    m_table = new QWidget(view());
    for (int row = 0; row < dataArray.size(); ++row) {
        QWidget* cell = nullptr;
        // Indexes below 3 get a menu cell; the only later row is the fingerprint row.
        if (row < 3) {
            PwdTableViewCell* menu = PwdTableViewCell::pwdCellWithTableView(m_table);
            menu->titleLabel->setText(dataArray.at(row));
            menu->modifyButton->setText(kModifyHint);
            connect(menu, &PwdTableViewCell::tapped, this, [this, row] { didSelectRow(row); });
            cell = menu;
        } else {
            GesTureTableViewCell* fingerprint = GesTureTableViewCell::gestureCellWithTableView(m_table);
            fingerprint->titleLabel->setText(dataArray.at(row));
            fingerprint->delegate = this;
            cell = fingerprint;
        }
        m_cells << cell;
    }
    // The gesture row's hint needs the current user's records; after a sign-in as another user they
    // may still be on their way from the keyring.
    if (!LockRecords::loaded())
        LockRecords::load([this] { updateGestureHint(); }, this);
    // Runs at once with whatever record() gives now, and again from the load callback above once
    // the records have arrived.
    updateGestureHint();
    layoutTable();
    m_table->show();
}

void PwdManageViewController::updateGestureHint() {
    auto* cell = qobject_cast<PwdTableViewCell*>(cellForRow(kGestureRow));
    if (cell && cell->modifyButton)
        cell->modifyButton->setText(LockRecords::record() == LockRecords::Record::Absent ? kSetHint : kModifyHint);
}

void PwdManageViewController::layoutTable() {
    if (!m_table)
        return;
    // Before the view has a width (0) the screen width stands in. With four rows the table is 4 ×
    // 61 = 244 pixels high, starting 20 from the top.
    const int width = view()->width() > 0 ? view()->width() : platform::AppWindow::screenSize().width();
    m_table->setGeometry(0, kTableTop, width, numberOfRows() * kRowHeight);
    for (int row = 0; row < m_cells.size(); ++row)
        m_cells.at(row)->setGeometry(0, row * kRowHeight, width, kRowHeight);
}

bool PwdManageViewController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && watched == view())
        layoutTable();
    return LoginBaseViewController::eventFilter(watched, event);
}

GesTureTableViewCell* PwdManageViewController::gestureCell() const {
    // Without the sensor row, QList::value gives null for index 3, so this returns null and
    // callers must check it.
    return qobject_cast<GesTureTableViewCell*>(cellForRow(3));
}

void PwdManageViewController::didSelectRow(int row) {
    switch (row) {
    case 0:
        // Rows 0 and 1 open site pages under the configured web base URL.
        WebViewController::openWebViewWithURL(platform::AppConfig::webBaseUrl() + QStringLiteral("/modifypwd"), this);
        break;
    case 1:
        WebViewController::openWebViewWithURL(
            platform::AppConfig::webBaseUrl() + QStringLiteral("/cfpassword/tomodify"), this);
        break;
    case kGestureRow:
        // Only a record known to be absent goes straight to the setting screen, which removes the
        // current record: a keyring that cannot be read asks for the password first.
        if (LockRecords::record() == LockRecords::Record::Absent)
            VXLockViewController::presentAbove(TKTabBarController::current(), true, true);
        else
            askForLoginPassword();
        break;
    default:
        break;
    }
}

void PwdManageViewController::askForLoginPassword() {
    CallActivityView* layer = CallActivityView::showConfrimLoginActivityInViewController(this);
    // Without the card or its button there is nothing to hook, and no credentials are captured.
    if (!layer || !layer->confirmView || !layer->confirmView->confirmButton)
        return;
    // Guarded pointers: the layer or card may be deleted before the click handler runs, and then
    // read as null.
    QPointer<CallActivityView> shown(layer);
    QPointer<ConfirmView> card(layer->confirmView);
    // Runs after the layer's own confirm, which starts the login and leaves the view, or refuses
    // the password with a tip and stays.
    connect(card->confirmButton, &QAbstractButton::clicked, this, [this, shown, card] {
        // A layer that still has a parent means the password was refused and the card stays up, so
        // nothing is kept; only once the layer is gone or detached are the phone and password
        // stored.
        if (!card || !card->loginPassword || !card->phoneLabel || (shown && shown->parentWidget()))
            return;
        m_loginPhone = card->phoneLabel->text();
        m_loginPassword = card->loginPassword->text();
    });
}

void PwdManageViewController::repeatLogin(bool firstOrSecond, const QString& validcode) {
    // An empty password means no verify-login is pending (never captured, or already forgotten),
    // so a picture-code request sends nothing.
    if (m_loginPassword.isEmpty())
        return;
    // windowRoot is null when the key window is not a PhoneWindow.
    PassportLoginApi::getLoginWithUserName(m_loginPhone, m_loginPassword, this, nullptr, windowRoot(), firstOrSecond,
                                           validcode);
}

void PwdManageViewController::getConfirmodeFirst() {
    repeatLogin(true, QString());
}

void PwdManageViewController::getConfirmCodeSecond(const QString& validcode) {
    repeatLogin(false, validcode);
}

void PwdManageViewController::forgetLogin() {
    m_loginPhone.clear();
    m_loginPassword.clear();
}

void PwdManageViewController::alertMessage() {
    const QUrl settings(kSettingsAddress);
    // When the settings address can be opened the alert gets a cancel and an open button;
    // otherwise a single kAlertKnown button with no handler.
    if (platform::UrlOpener::canOpen(settings)) {
        KZAlertView::showAlertWithTarget(
            view(), kAlertTitle, kAlertMessage,
            [settings](int index) {
                // Only index 1 opens the settings page; any other index does nothing here.
                if (index == 1)
                    platform::UrlOpener::open(settings);
            },
            kAlertCancel, kAlertOpen);
    } else {
        KZAlertView::showAlertWithTarget(view(), kAlertTitle, kAlertMessage, nullptr, kAlertKnown, QString());
    }
}

} // namespace vexlo
