#include "AccountViewController.h"

#include "WebTabBarHooks.h"
#include "about/AboutViewController.h"
#include "account/LoginViewController.h"
#include "account/RegisterViewController.h"
#include "base/session/UserInfoModel.h"
#include "base/uikit/KZExtension.h"
#include "feedback/FeedbackViewController.h"
#include "platform/core/AppConfig.h"
#include "platform/core/MainQueue.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "security/PwdManageViewController.h"

#include <QPalette>
#include <QWidget>

static void initWebResources() {
    Q_INIT_RESOURCE(web);
}

namespace vexlo {
namespace {

const char kSettingIcon[] = ":/web/person_setting_icon@2x.png";
constexpr int kAccountTab = 1;

QPixmap settingIcon() {
    static bool initialised = false;
    if (!initialised) {
        initWebResources();
        initialised = true;
    }
    QPixmap icon(QString::fromLatin1(kSettingIcon));
    icon.setDevicePixelRatio(2);
    return icon;
}

} // namespace

QString AccountViewController::assetPagePath() {
    return QStringLiteral("/cfconsumeraccount/showzichan");
}

AccountViewController::AccountViewController(QObject* parent) : WebViewController(parent) {}

void AccountViewController::viewDidLoad() {
    setCanBeRootVC(false);
    if (platform::TabBarController* tabs = tabBarController())
        tabs->setTabBarHidden(false);
    setHidesBottomBarWhenPushed(false);
    WebViewController::viewDidLoad();
    view()->setAutoFillBackground(true);
    QPalette palette = view()->palette();
    palette.setColor(QPalette::Window, KZExtension::colorWithInt(kBackgroundColor));
    view()->setPalette(palette);
}

void AccountViewController::clearLeftItem() {
    // An empty title item, so no back item shows on the tab's root, unless a form moved it away from
    // the asset page in place: then the way back shows.
    if (hasMovedFromStart())
        WebViewController::updateRootBackItem();
    else
        leftBarButtomItemWithTitle(QString(), nullptr);
}

void AccountViewController::updateRootBackItem() {
    clearLeftItem();
}

QString AccountViewController::startPageUrl() const {
    return platform::AppConfig::webBaseUrl() + assetPagePath() + QStringLiteral("?nativepage=1");
}

void AccountViewController::viewWillAppear(bool animated) {
    WebViewController::viewWillAppear(animated);
    clearLeftItem();
    QPointer<AccountViewController> self(this);
    rightBarButtomItemWithImage(settingIcon(), [self] {
        if (self)
            self->settingBarClick();
    });
    if (!UserInfoModel::defaultUser()->userPPU().isEmpty()) {
        resetUrl();
        setCanBeRootVC(true);
        return;
    }
    // Without a ticket the login screen takes over, once the tab switch that shows this screen has
    // ended; by then the user may have left the tab again (closing the login screen does that).
    platform::MainQueue::post([self] {
        if (self && self->isAppearing() && UserInfoModel::defaultUser()->userPPU().isEmpty())
            WebTabBarHooks::presentLoginViewController();
    });
}

void AccountViewController::viewDidAppear(bool animated) {
    WebViewController::viewDidAppear(animated);
    clearLeftItem();
}

void AccountViewController::webViewDidFinishLoad() {
    WebViewController::webViewDidFinishLoad();
    if (URL().contains(QLatin1String("cfconsumeraccount/showzichan")))
        setCanBeRootVC(true);
}

void AccountViewController::resetUrl() {
    setURL(startPageUrl());
    setIsFirstRequest(true);
    startRequestUrl();
}

void AccountViewController::settingBarClick() {
    WebTabBarHooks::popToManageMoneyController();
    platform::TabBarController* tabs = WebTabBarHooks::tabBarController();
    if (tabs) {
        if (auto* navigation = qobject_cast<platform::NavigationController*>(tabs->selectedViewController()))
            navigation->popToRootViewController(false);
        tabs->setSelectedIndex(kAccountTab);
    }
    openWebViewWithURL(platform::AppConfig::webBaseUrl() + QStringLiteral("/personalsafe"), this);
}

void AccountViewController::interceptWebViewRegisterRequest() {
    WebTabBarHooks::popToManageMoneyController();
    platform::TabBarController* tabs = WebTabBarHooks::tabBarController();
    if (!tabs)
        return;
    auto* navigation = new platform::NavigationController(new LoginViewController);
    // Presenting while something is presented does nothing; the new stack is then let go unused.
    tabs->presentViewController(navigation, false);
    if (!platform::ViewController::hasOwner(navigation)) {
        platform::ViewController::releaseLater(navigation);
        return;
    }
    navigation->pushViewController(new RegisterViewController, false);
}

void AccountViewController::securityCenterGotoJSAction(const QString& action) {
    platform::TabBarController* tabs = WebTabBarHooks::tabBarController();
    if (tabs)
        tabs->setSelectedIndex(kAccountTab);
    if (action == QLatin1String("jump/help")) {
        WebTabBarHooks::tkTabBarControllerToHelpViewController();
        return;
    }
    platform::NavigationController* navigation =
        tabs && tabs->viewControllers().size() > kAccountTab
            ? qobject_cast<platform::NavigationController*>(tabs->viewControllers().at(kAccountTab))
            : nullptr;
    if (!navigation)
        return;
    const bool opens = action == QLatin1String("jump/about") || action == QLatin1String("jump/feedback") ||
                       action == QLatin1String("jump/pwdManage");
    // Without a ticket the login screen comes first. The account root would only ask for it after the
    // tab switch, while it is still on top, which the pushed screen ends at once: ask here.
    if (opens && UserInfoModel::defaultUser()->userPPU().isEmpty())
        WebTabBarHooks::presentLoginViewController();
    if (action == QLatin1String("jump/pwdManage"))
        navigation->pushViewController(new PwdManageViewController, true);
    else if (action == QLatin1String("jump/about"))
        navigation->pushViewController(new AboutViewController, true);
    else if (action == QLatin1String("jump/feedback"))
        navigation->pushViewController(new FeedbackViewController, true);
}

} // namespace vexlo
