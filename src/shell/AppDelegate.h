#pragma once

#include "TabBarConfig.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

namespace vexlo {

namespace platform {
class PhoneWindow;
}
class WelcomeViewController;

// The application's entry: the launch sequence, the hand-over from the launch screen to the tab bar,
// and the application-state callbacks. Other code reaches the window and the tab bar through it.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    static inline const QString kUserAgentKey = QStringLiteral("UserAgent");

    AppDelegate();
    ~AppDelegate() override;

    // The running application's delegate (the last one made), or nothing.
    static AppDelegate* instance();

    bool didFinishLaunchingWithOptions(const QVariantMap& launchOptions);
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();

    platform::PhoneWindow* window() const { return m_window.get(); }
    TabBarConfig& tabBarConfig() { return m_tabBarConfig; }
    WelcomeViewController* welcome() const;
    // Milliseconds on Clock::current() when the app last went to the background; -1 before that.
    qint64 enterBackgroundTime() const { return m_enterBackgroundTime; }

    // True once the session (the ticket) is loaded from the secure store; the shell takes no decision
    // that depends on it before.
    bool isSessionLoaded() const { return m_sessionLoaded; }

    void webViewConfiguration();
    void configureServices(const QVariantMap& launchOptions);
    // Waits for the session load when it is still on its way; the launch screen stays meanwhile.
    void setTabBarToRoot();
    // The rest of the launch once the tab bar is root. Runs at most once per launch, however the
    // zero-delay hop and an answered upgrade prompt interleave.
    void showTabBarWithAnimation(bool animated);
    // With a stored ticket, asks the account service (from the main queue) whether it still holds:
    // a reply replaces or removes it, a connection failure keeps it. A reply applies only while the
    // stored ticket is still the one it checked.
    void revalidateTicket();

signals:
    void tabBarBecameRoot();
    void launchContinued();
    // The launch's ticket check has ended, whatever its outcome.
    void ticketChecked();

private:
    void whenSessionLoaded(std::function<void()> work);
    void sessionDidLoad();

    std::unique_ptr<platform::PhoneWindow> m_window;
    TabBarConfig m_tabBarConfig;
    QPointer<WelcomeViewController> m_welcome;
    qint64 m_enterBackgroundTime = -1;
    bool m_launchContinued = false;
    bool m_sessionLoaded = false;
    std::vector<std::function<void()>> m_afterSessionLoad;
};

} // namespace vexlo
