/*
 * Builds the help tab's start address from the web base, the help-centre path and a "nativepage=1"
 * query. It sets that address and root-container status before the base class's viewDidLoad runs.
 * On each appearance it either requests the page or returns to start, then shows the tab bar.
 */
#include "HelpViewController.h"

#include "platform/core/AppConfig.h"
#include "platform/ui/TabBarController.h"

namespace vexlo {

QString HelpViewController::helpCenterPath() {
    return QStringLiteral("/help/help-center");
}

HelpViewController::HelpViewController(QObject* parent) : WebViewController(parent) {}

QString HelpViewController::startPageUrl() const {
    return platform::AppConfig::webBaseUrl() + helpCenterPath() + QStringLiteral("?nativepage=1");
}

void HelpViewController::viewDidLoad() {
    setURL(startPageUrl());
    setCanBeRootVC(true);
    WebViewController::viewDidLoad();
}

void HelpViewController::viewWillAppear(bool animated) {
    WebViewController::viewWillAppear(animated);
    if (isFirstRequest())
        startRequestUrl();
    else
        returnToStart(); // the help centre again, when a form moved it in place

    if (platform::TabBarController* tabs = tabBarController())
        tabs->setTabBarHidden(false);
}

} // namespace vexlo
