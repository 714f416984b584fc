#include "AppDelegate.h"

#include "IncomingLink.h"
#include "TKTabBarController.h"
#include "WelcomeViewController.h"
#include "account/LoginViewController.h"
#include "account/PassportCheckPPUVaildate.h"
#include "base/models/JsonRead.h"
#include "base/models/KZExtensionString.h"
#include "base/session/LockRecords.h"
#include "base/session/UserInfoModel.h"
#include "base/uikit/KZExtension.h"
#include "base/uikit/ShowTipManager.h"
#include "home/ManageMoneyViewController.h"
#include "platform/core/Analytics.h"
#include "platform/core/AppConfig.h"
#include "platform/core/Clock.h"
#include "platform/core/Defaults.h"
#include "platform/core/MainQueue.h"
#include "platform/core/NetworkAccess.h"
#include "platform/core/PushClient.h"
#include "platform/core/SecureStore.h"
#include "platform/ui/FirstFrame.h"
#include "platform/ui/Lifecycle.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/ShareClient.h"
#include "platform/ui/UrlOpener.h"
#include "platform/web/WebCookieSink.h"
#include "platform/web/WebUserAgent.h"
#include "security/AppLock.h"
#include "security/VXLockViewController.h"
#include "share/ShareManager.h"
#include "web/WebViewController.h"

#include <QGuiApplication>
#include <QJsonValue>
#include <QLoggingCategory>
#include <QWindow>

#include <algorithm>
#include <utility>

#include <vexlo/Settings.h>

Q_DECLARE_LOGGING_CATEGORY(lcLinks)
Q_LOGGING_CATEGORY(lcLinks, "vexlo.shell.links")

namespace vexlo {
namespace {
QPointer<AppDelegate> g_instance;

// The home screen: the first child of the first child of the tab bar.
platform::ViewController* homeScreen() {
    TKTabBarController* tabBar = TKTabBarController::current();
    if (!tabBar || tabBar->viewControllers().isEmpty())
        return nullptr;
    auto* navigation = qobject_cast<platform::NavigationController*>(tabBar->viewControllers().first());
    return navigation && !navigation->viewControllers().isEmpty() ? navigation->viewControllers().first() : nullptr;
}

QString setting(std::string_view value) {
    return QString::fromUtf8(value.data(), qsizetype(value.size()));
}
} // namespace

AppDelegate::AppDelegate() {
    g_instance = this;
}

AppDelegate::~AppDelegate() {
    if (m_window)
        m_window->setRootViewController(nullptr);
}

AppDelegate* AppDelegate::instance() {
    return g_instance;
}

void AppDelegate::quitWhenLastWindowClosed() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    app->setQuitOnLastWindowClosed(false);
    QObject::connect(app, &QGuiApplication::lastWindowClosed, app, [app] {
        platform::SecureStore::whenWritten(
            [] {
                // A window shown again meanwhile (the app started again, a link handed over) is
                // the user's: it cancels the quit. Closing it again asks anew.
                const QWindowList windows = QGuiApplication::topLevelWindows();
                const bool shownAgain = std::any_of(windows.begin(), windows.end(), [](const QWindow* window) {
                    return window->isVisible() && (window->type() == Qt::Window || window->type() == Qt::Dialog);
                });
                if (!shownAgain)
                    QCoreApplication::quit();
            },
            app);
    });
}

WelcomeViewController* AppDelegate::welcome() const {
    return m_welcome;
}

bool AppDelegate::didFinishLaunchingWithOptions(const QVariantMap& launchOptions) {
    // The keyring answers asynchronously, and its answer is what the tab bar waits for longest: asked
    // first. Until it has answered, the launch screen stays and nothing that reads the ticket (the tab
    // bar, its web tabs, an opened page) is made root.
    UserInfoModel::loadSession([this] { sessionDidLoad(); }, this, LockRecords::keys());
    // Decoded and set up on workers while the launch's own work runs here. The picture's worker also
    // reads which image formats the plugins add, which the first picture read waits for.
    WelcomeViewController::prepareLaunchImage();
    platform::FirstFrame::prepareTextBeside();
    // The image download cache never sends an "Accept" header; nothing to set here.
    ShowTipManager::installRequestHooks();
    platform::Lifecycle::prepareSessionWatch();
    // The handshakes run on the network thread while the window is built.
    platform::NetworkAccess::preconnect(
        {QUrl(platform::AppConfig::appApiBaseUrl()), QUrl(platform::AppConfig::webBaseUrl())});
    platform::WebCookieSink::install();

    m_window = std::make_unique<platform::PhoneWindow>();
    webViewConfiguration();
    configureServices(launchOptions);

    QPalette palette = m_window->palette();
    palette.setColor(QPalette::Window, Qt::white);
    m_window->setPalette(palette);
    m_window->setAutoFillBackground(true);
    m_window->show();
    // The first text the tab bar and the home lay out would load the fonts while the home waits for
    // them; done here, after the first frame, it overlaps the keyring's answer instead.
    platform::FirstFrame::after(m_window.get(), [] { platform::FirstFrame::prepareText(); });

    // Kept for the whole run, so the window never owns it.
    m_welcome = new WelcomeViewController(this);
    m_window->setRootViewController(m_welcome);
    // The home's page needs no ticket: asked for while the keyring is (after the version check, which
    // the welcome screen has just sent), and the home the tab bar opens on takes the answer.
    ManageMoneyViewController::requestPageAtLaunch();
    QPointer<AppDelegate> self(this);
    m_welcome->setDisappearViewBlock([self](bool animated) {
        if (self)
            self->showTabBarWithAnimation(animated);
    });

    TKTabBarController* tabBar = m_tabBarConfig.tabBarController();
    TKTabBarController::setCurrent(tabBar);
    tabBar->setViewFrame(m_window->rect());

    KZExtension::performAfterDelay(
        0.0,
        [self] {
            if (!self)
                return;
            self->whenSessionLoaded([self] {
                if (!self || !self->m_welcome || !self->m_welcome->canDisappear())
                    return;
                self->setTabBarToRoot();
                self->showTabBarWithAnimation(true);
            });
        },
        this);

    platform::Lifecycle::observe(platform::Lifecycle::Event::DidEnterBackground, this,
                                 [this] { applicationDidEnterBackground(); });
    platform::Lifecycle::observe(platform::Lifecycle::Event::WillEnterForeground, this,
                                 [this] { applicationWillEnterForeground(); });
    // A locked session or a sleeping machine is time away as much as a minimised window.
    platform::Lifecycle::watchSession();

    // A notification that started the app is handled like one received while running.
    const QJsonObject launchPayload =
        QJsonObject::fromVariantMap(launchOptions.value(kLaunchOptionsRemoteNotificationKey).toMap());
    if (launchPayload.contains(QStringLiteral("aps"))) {
        receivePushInfo(launchPayload);
        platform::PushClient::didReceiveRemoteNotification(launchPayload);
    }
    return true;
}

void AppDelegate::webViewConfiguration() {
    // Worked out without starting the web engine; registered again should the engine, once the first
    // web view starts it, give another.
    platform::WebUserAgent::install([](const QString& agent) {
        platform::Defaults::registerDefaults({{kUserAgentKey, agent}});
    });
}

void AppDelegate::configureServices(const QVariantMap& launchOptions) {
    const QString appKey = setting(settings::kServiceAppKey);
    platform::Analytics::start(appKey, 0, QString(), platform::AppConfig::appVersion());
    ShareManager::configurationShareWithLaunchOptions(launchOptions);
    platform::PushClient::startWithAppkey(appKey, launchOptions);
    platform::PushClient::setAutoAlert(true);
    registerNotifications();
    platform::PushClient::setLogEnabled(true);
}

void AppDelegate::registerNotifications() {
    // The category's actions show on notifications whose server offers actions; nothing handles
    // them beyond what their activation mode does. Badges and sounds have no desktop counterpart.
    platform::PushClient::Category category;
    category.identifier = kNotificationCategory;
    category.actions = {{QStringLiteral("action1_identifier"), QStringLiteral("Accept"), true},
                        {QStringLiteral("action2_identifier"), QStringLiteral("Reject"), false}};
    platform::PushClient::registerForRemoteNotifications(category);
}

void AppDelegate::whenSessionLoaded(std::function<void()> work) {
    if (m_sessionLoaded)
        work();
    else
        m_afterSessionLoad.push_back(std::move(work));
}

void AppDelegate::sessionDidLoad() {
    m_sessionLoaded = true;
    const auto waiting = std::exchange(m_afterSessionLoad, {});
    for (const auto& work : waiting)
        work();
}

void AppDelegate::setTabBarToRoot() {
    if (!m_sessionLoaded) {
        whenSessionLoaded([this] { setTabBarToRoot(); });
        return;
    }
    if (m_welcome && m_welcome->isViewLoaded() && m_window)
        m_welcome->view()->resize(m_window->size());
    TKTabBarController* tabBar = m_tabBarConfig.tabBarController();
    if (!tabBar || !m_window || m_window->rootViewController() == tabBar)
        return;
    m_window->setRootViewController(tabBar);
    emit tabBarBecameRoot();
}

void AppDelegate::showTabBarWithAnimation(bool animated) {
    if (!m_sessionLoaded) {
        whenSessionLoaded([this, animated] { showTabBarWithAnimation(animated); });
        return;
    }
    if (m_launchContinued)
        return;
    m_launchContinued = true;
    revalidateTicket();
    AppLock::lockDecision();
    emit launchContinued();
    deliverPending();
}

void AppDelegate::revalidateTicket() {
    const QString ticket = UserInfoModel::defaultUser()->userPPU();
    if (ticket.isEmpty())
        return;
    QPointer<AppDelegate> self(this);
    platform::MainQueue::post([ticket, self] {
        auto api = BaseApi::create<PassportCheckPPUVaildate>();
        api->setPPU(ticket);
        BaseApi* raw = api.get();
        // A late reply must not touch a ticket that came or went since it was asked for.
        const auto stillChecked = [ticket] { return UserInfoModel::defaultUser()->userPPU() == ticket; };
        api->finishBlock(
            [self] {
                if (self)
                    emit self->ticketChecked();
            },
            [raw, stillChecked](const QVariant&) {
                if (!stillChecked())
                    return;
                const QJsonObject data =
                    JsonRead::object(raw->resultDict(), QStringLiteral("data")).value_or(QJsonObject());
                const QJsonValue fresh = data.value(QStringLiteral("ppu"));
                if (fresh.isString() && !fresh.toString().isEmpty())
                    UserInfoModel::defaultUser()->setUserPPU(fresh.toString());
                else
                    UserInfoModel::defaultUser()->removeUserPPU();
            },
            [stillChecked](const QString&) {
                if (stillChecked())
                    UserInfoModel::defaultUser()->removeUserPPU();
            },
            nullptr);
        api->startRequest();
    });
}

void AppDelegate::applicationDidEnterBackground() {
    // Time away counts suspend and ignores a wall clock set back meanwhile.
    m_enterBackgroundTime = platform::Clock::current().sinceBootMs();
}

void AppDelegate::applicationWillEnterForeground() {
    AppLock::applicationWillEnterForeground(platform::Clock::current().sinceBootMs() - m_enterBackgroundTime);
    emit foregroundEntered();
}

void AppDelegate::bringToFront() {
    if (!m_window)
        return;
    if (m_window->isMinimized() || !m_window->isVisible())
        m_window->showNormal();
    m_window->raise();
    m_window->activateWindow();
    // The window's own events may come later; the foreground handling must not.
    platform::Lifecycle::enterForeground();
}

void AppDelegate::deliver(std::function<void()> work) {
    const bool ready = m_launchContinued && m_window && m_window->rootViewController() &&
                       m_window->rootViewController() == m_tabBarConfig.tabBarController();
    if (!ready) {
        m_pending.append(std::move(work));
        return;
    }
    bringToFront();
    // While the reader is asked the window is covered (a return may just have started that): what
    // was asked for opens once the attempt has ended, unlocked or under the lock it fell back to.
    if (AppLock::isAsking()) {
        m_pending.append(std::move(work));
        m_heldByLock = true;
        QPointer<AppDelegate> self(this);
        AppLock::afterAttempt([self] {
            if (self)
                self->deliverPending();
        });
        return;
    }
    // Nor does it open under the verify lock or its relogin card, where its page would load and act
    // unseen: it waits until the lock is gone, and, when the lock handed over to the login, until
    // the login (and the new pattern a new sign-in asks for) is gone too.
    if (QObject* cover = lockCover()) {
        m_pending.append(std::move(work));
        m_heldByLock = true;
        if (m_awaitedCover != cover) {
            m_awaitedCover = cover;
            QPointer<AppDelegate> self(this);
            // A closed screen is released from the main queue; its successor is on top by then.
            connect(cover, &QObject::destroyed, this, [self] {
                platform::MainQueue::post(
                    [self] {
                        if (self)
                            self->deliverPending();
                    },
                    self);
            });
        }
        return;
    }
    m_heldByLock = false;
    work();
}

QObject* AppDelegate::lockCover() const {
    if (VXLockViewController* lock = VXLockViewController::existing();
        lock && lock->isShown() && (m_heldByLock || !lock->isSettingPassword())) {
        return lock->navigationController() ? static_cast<QObject*>(lock->navigationController()) : lock;
    }
    if (!m_heldByLock)
        return nullptr;
    platform::ViewController* top = TKTabBarController::current();
    while (top && top->presentedViewController())
        top = top->presentedViewController();
    auto* navigation = qobject_cast<platform::NavigationController*>(top);
    if (navigation && !navigation->viewControllers().isEmpty() &&
        qobject_cast<LoginViewController*>(navigation->viewControllers().first()))
        return navigation;
    return nullptr;
}

void AppDelegate::deliverPending() {
    const QList<std::function<void()>> pending = std::exchange(m_pending, {});
    for (const auto& work : pending)
        deliver(work);
}

void AppDelegate::openPage(const QString& url) {
    switch (IncomingLink::route(url)) {
    case IncomingLink::Route::Container: {
        TKTabBarController::tkTabBarControllerToManageMoneyController();
        if (WebViewController* container = WebViewController::openWebViewWithURL(url, homeScreen()))
            emit incomingPageOpened(container);
        break;
    }
    case IncomingLink::Route::Browser:
        qCInfo(lcLinks) << "an outside page goes to the desktop browser";
        platform::UrlOpener::open(IncomingLink::decoded(url));
        break;
    case IncomingLink::Route::Refused:
        qCWarning(lcLinks) << "refused a page address that is not http(s)";
        break;
    }
}

bool AppDelegate::openURL(const QString& url) {
    if (!url.startsWith(kEntryUrlPrefix))
        return platform::ShareClient::handleOpenURL(QUrl(url));
    const QMap<QString, QString> query = KZExtension::parseURL(url);
    const QString type = query.value(QStringLiteral("type"));
    const QString target = query.value(QStringLiteral("url"));
    QPointer<AppDelegate> self(this);
    if (type.startsWith(QLatin1String("html"))) {
        if (!target.isEmpty())
            deliver([self, target] {
                if (self)
                    self->openPage(target);
            });
    } else if (type == u"native") {
        deliver([target] {
            qCInfo(lcLinks) << "a native link for" << target;
            TKTabBarController::tkTabBarControllerToManageMoneyController();
            if (target == u"account")
                TKTabBarController::tkTabBarControllerToAccountController();
            else if (target == u"help")
                TKTabBarController::tkTabBarControllerToHelpViewController();
        });
    }
    return true;
}

void AppDelegate::activate() {
    deliver([] {});
}

void AppDelegate::openPageUrl(const QString& url) {
    if (url.isEmpty())
        return;
    QPointer<AppDelegate> self(this);
    deliver([self, url] {
        if (self)
            self->openPage(url);
    });
}

void AppDelegate::didReceiveRemoteNotification(const QJsonObject& payload) {
    if (platform::Lifecycle::instance()->isInBackground()) {
        QPointer<AppDelegate> self(this);
        platform::PushClient::instance()->present(
            payload,
            [self, payload] {
                if (!self)
                    return;
                self->deliver([] {}); // up front first, whatever the payload names
                self->receivePushInfo(payload);
            },
            [self] {
                if (self)
                    self->deliver([] {});
            });
    } else {
        receivePushInfo(payload);
    }
    platform::PushClient::didReceiveRemoteNotification(payload);
}

void AppDelegate::receivePushInfo(const QJsonObject& payload) {
    // Only a text names a page; any other kind of "url" is ignored.
    const QJsonValue url = payload.value(QStringLiteral("url"));
    if (!url.isString() || url.toString().isEmpty())
        return;
    openPageUrl(url.toString());
}

} // namespace vexlo
