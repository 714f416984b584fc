#include "AppDelegate.h"

#include "account/PassportCheckPPUVaildate.h"
#include "base/models/JsonRead.h"
#include "base/session/UserInfoModel.h"
#include "platform/core/MainQueue.h"

#include "TKTabBarController.h"
#include "WelcomeViewController.h"
#include "base/session/LockRecords.h"
#include "base/session/UserInfoModel.h"
#include "base/uikit/KZExtension.h"
#include "base/uikit/ShowTipManager.h"
#include "platform/core/Analytics.h"
#include "platform/core/AppConfig.h"
#include "platform/core/Clock.h"
#include "platform/core/Defaults.h"
#include "platform/ui/Lifecycle.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/web/WebCookieSink.h"
#include "platform/web/WebUserAgent.h"
#include "security/AppLock.h"

#include <vexlo/Settings.h>

#include <utility>

namespace vexlo {
namespace {
QPointer<AppDelegate> g_instance;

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

WelcomeViewController* AppDelegate::welcome() const {
    return m_welcome;
}

bool AppDelegate::didFinishLaunchingWithOptions(const QVariantMap& launchOptions) {
    // The image download cache never sends an "Accept" header; nothing to set here.
    ShowTipManager::installRequestHooks();
    platform::WebCookieSink::install();
    // The keyring answers asynchronously; until it has, the launch screen stays and nothing that
    // reads the ticket (the tab bar, its web tabs, an opened page) is made root.
    UserInfoModel::loadSession([this] { sessionDidLoad(); }, this, LockRecords::keys());

    m_window = std::make_unique<platform::PhoneWindow>();
    webViewConfiguration();
    configureServices(launchOptions);

    QPalette palette = m_window->palette();
    palette.setColor(QPalette::Window, Qt::white);
    m_window->setPalette(palette);
    m_window->setAutoFillBackground(true);
    m_window->show();

    // Kept for the whole run, so the window never owns it.
    m_welcome = new WelcomeViewController(this);
    m_window->setRootViewController(m_welcome);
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
    return true;
}

void AppDelegate::webViewConfiguration() {
    const QString agent = platform::WebUserAgent::install();
    platform::Defaults::registerDefaults({{kUserAgentKey, agent}});
}

void AppDelegate::configureServices(const QVariantMap& launchOptions) {
    Q_UNUSED(launchOptions)
    platform::Analytics::start(setting(settings::kServiceAppKey), 0, QString(), platform::AppConfig::appVersion());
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
    m_enterBackgroundTime = platform::Clock::current().nowMs();
}

void AppDelegate::applicationWillEnterForeground() {
    AppLock::applicationWillEnterForeground(platform::Clock::current().nowMs() - m_enterBackgroundTime);
}

} // namespace vexlo
