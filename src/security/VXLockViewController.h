#pragma once

#include "platform/ui/ViewController.h"
#include "security/VXlockViewDelegate.h"

#include <QLabel>
#include <QPointer>

namespace vexlo {

class VXGestureUnlockIndicator;
class VXLockView;

// The one gesture-password screen: setting mode (draw a new pattern twice) or verify mode (draw the
// stored one; five wrong drawings in a row end the session). Its content is rebuilt at every
// showing. The count of wrong drawings is kept in the secure store, so neither a relaunch nor a new
// showing gives attempts back; it starts again after a right pattern or a new sign-in.
class VXLockViewController : public platform::ViewController, public VXlockViewDelegate {
    Q_OBJECT
public:
    static inline const QString kSettingPrompt = QStringLiteral("为了账户安全，请设置手势密码");
    static inline const QString kVerifiedPrompt = QStringLiteral("验证成功");
    static inline const QString kAttemptsLeftPrompt = QStringLiteral("输入错误，还可尝试%1次");
    static inline const QString kWelcomeText = QStringLiteral("欢迎您");
    static inline const QString kAccountLoginText = QStringLiteral("使用账户登录");
    static inline const QString kSuccessTipImage = QStringLiteral("showTip_icon_sucess");
    // The keyring refused a wrong drawing's count, asked again too.
    static inline const QString kCountNotStoredPrompt = QStringLiteral("输入次数未能保存，请使用账户登录");
    static constexpr int kCountWriteAttempts = 3;

    // The one instance, made on first use; the mode takes effect at its next showing.
    static VXLockViewController* defaultvxLockViewisSettingPassword(bool isSettingPassword);
    // The instance if made, without changing its mode.
    static VXLockViewController* existing();

    // The lock is one state of the app: at most one lock screen, on top of the window. Presents the
    // screen, in a navigation stack of its own, above whatever `root` presents now. When it is shown
    // already, a verify request shows it afresh where it is, above anything presented over it (never
    // closed and presented again); a setting request changes nothing. False when it could not be
    // shown (nothing is left presented then): the caller must not take that for unlocked.
    static bool presentAbove(platform::ViewController* root, bool isSettingPassword, bool animated);
    // The password login on top of the window: the lock closes first when shown, and a login
    // screen already on top is kept.
    static void presentLogin();
    // Whether the screen is on screen (or on its way).
    bool isShown() const;

    bool isSettingPassword() const { return m_isSettingPassword; }

    using ViewController::dismissViewController;
    // Closes the screen without animation, then reloads the page on top of the home tab.
    void dismissViewController();
    // Closes the screen and shows the password login above whatever is left.
    void bottomTap();

    void synPasswordToIndicatorView(const QString& pattern, bool isFirst) override;
    void setPassWordNotice(const QString& notice) override;
    void synEveryButtonWith(const QString& digit, bool sucess) override;

    QPointer<QLabel> promptBoardLabel;
    QPointer<VXGestureUnlockIndicator> indicatorView;
    QPointer<VXLockView> lockView;
    QPointer<QLabel> accountLoginLabel;

    static QColor promptColor() { return QColor(87, 91, 96); }
    static QColor errorColor() { return QColor(255, 59, 48); }

protected:
    explicit VXLockViewController(QObject* parent);
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void showAgain();
    static void presentLoginAbove();
    void confirueSetingView();
    void confirueConfrimPassword();
    void layoutContent();
    void setPrompt(const QString& text, const QColor& color);
    void relogin();
    // Stores a wrong drawing's count, asking the keyring again when it refuses.
    void storeFailures(int failures, int attempt);
    void showReloginCard();
    void applyVerifyState();
    void applySettingState();
    // The password login, posted: never from inside a showing.
    void leaveToLogin();

    bool m_isSettingPassword = true;
    bool m_showingVerify = false;
    QPointer<QLabel> m_welcomeLabel;
    QPointer<QLabel> m_phoneLabel;
    QPointer<QWidget> m_bottomStrip;
};

} // namespace vexlo
