#pragma once

#include "TabBarConfig.h"

#include <QJsonObject>
#include <QList>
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
class WebViewController;
class WelcomeViewController;

// The application's entry: the launch sequence, the hand-over from the launch screen to the tab bar,
// and the application-state callbacks. Other code reaches the window and the tab bar through it.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    static inline const QString kUserAgentKey = QStringLiteral("UserAgent");
    // The launch option that carries the payload of a notification that started the app.
    static inline const QString kLaunchOptionsRemoteNotificationKey = QStringLiteral("remoteNotification");
    static inline const QString kEntryUrlPrefix = QStringLiteral("vexlo://vexlo.app/open");
    static inline const QString kNotificationCategory = QStringLiteral("category1");

    AppDelegate();
    ~AppDelegate() override;

    // The running application's delegate (the last one made), or nothing.
    static AppDelegate* instance();
    // The run ends when its last window closes, once the keyring has answered every write and
    // removal on their way (a wrong drawing's count, an ended session): nothing stored is lost.
    static void quitWhenLastWindowClosed();

    bool didFinishLaunchingWithOptions(const QVariantMap& launchOptions);
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();

    // An incoming link ("vexlo://vexlo.app/open?type=…&url=…"); true for the app's own entry URL.
    // Other links go to the share client. What it asks for waits until the tab bar is root.
    bool openURL(const QString& url);
    // A push payload reaching the running app: handled at once in the foreground, shown as a
    // desktop notification in the background (opening it handles it).
    void didReceiveRemoteNotification(const QJsonObject& payload);
    // Opens the payload's "url" (a text) on the home tab.
    void receivePushInfo(const QJsonObject& payload);
    // Another vexlo process was started without a link: the window comes to the front.
    void activate();
    // The --open-url test option: a page address under the same rules as a link's "url".
    void openPageUrl(const QString& url);

    platform::PhoneWindow* window() const { return m_window.get(); }
    TabBarConfig& tabBarConfig() { return m_tabBarConfig; }
    WelcomeViewController* welcome() const;
    // Clock::current().sinceBootMs() when the app last went to the background; -1 before that.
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
    // The return to the foreground has been handled (any re-lock included).
    void foregroundEntered();
    // A page from outside the app opened in a container on the home tab.
    void incomingPageOpened(vexlo::WebViewController* container);

private:
    // Runs the work once the tab bar is root and the launch went on; from the background the app
    // first comes to the front, so the foreground handling (and any lock) goes before it. Under the
    // fingerprint cover, the verify lock or its relogin card it waits until the app is unlocked, or
    // until the login the lock handed over to (and the new pattern it asks for) is done.
    void deliver(std::function<void()> work);
    void deliverPending();
    // The lock screen (or, once it handed over, the login screen) that what is delivered waits for.
    QObject* lockCover() const;
    void bringToFront();
    void openPage(const QString& url);
    void registerNotifications();

    QList<std::function<void()>> m_pending;
    // Something delivered waits for the lock and whatever it handed over to.
    bool m_heldByLock = false;
    QPointer<QObject> m_awaitedCover;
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
