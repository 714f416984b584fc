#include "HelpViewController.h"

#include "platform/core/AppConfig.h"
#include "platform/ui/TabBarController.h"

namespace vexlo {

QString HelpViewController::helpCenterPath() {
    return QStringLiteral("/help/help-center");
}

HelpViewController::HelpViewController(QObject* parent) : WebViewController(parent) {}

void HelpViewController::viewDidLoad() {
    setURL(platform::AppConfig::webBaseUrl() + helpCenterPath() + QStringLiteral("?nativepage=1"));
    setCanBeRootVC(true);
    WebViewController::viewDidLoad();
}

void HelpViewController::viewWillAppear(bool animated) {
    WebViewController::viewWillAppear(animated);
    if (isFirstRequest())
        startRequestUrl();
    if (platform::TabBarController* tabs = tabBarController())
        tabs->setTabBarHidden(false);
}

} // namespace vexlo
