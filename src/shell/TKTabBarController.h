#pragma once

#include "platform/ui/TabBarController.h"

namespace vexlo {

// The application's root: home "理财", account "帐户" and help "帮助", each in a navigation stack.
// Its class methods are how the rest of the app switches tabs and pops tab stacks.
class TKTabBarController : public platform::TabBarController, public platform::TabBarControllerDelegate {
    Q_OBJECT
public:
    explicit TKTabBarController(QObject* parent = nullptr);

    // The tab bar controller of the running app (AppDelegate's tabBarConfig), or nothing.
    static TKTabBarController* current();
    // Where tests and the app put the one instance the class methods act on.
    static void setCurrent(TKTabBarController* controller);

    static void popToManageMoneyController();
    static void popToAccountMoneyController();
    static void tkTabBarControllerToManageMoneyController();
    static void tkTabBarControllerToAccountController();
    static void tkTabBarControllerToHelpViewController();
    static void refreshManageMoneyController();
    // The password login screen, as the root of a new navigation stack, presented without animation.
    static void presentLoginViewController();
    // Asks for a new gesture pattern. The gesture screens are not part of the app yet: until they
    // are, this does nothing.
    static void presentSettingGestureController();
    // The gesture screen in setting mode, presented from `controller`; the same seam.
    static void presentSettingGestureControllerFrom(platform::ViewController* controller);

    void setUpChildControllerWith(platform::ViewController* root, const QString& norImage, const QString& selImage,
                                  const QString& title);

    bool shouldSelectViewController(platform::TabBarController* tabBar, platform::ViewController* vc) override;
    // A tap on a tab whose stack shows its web root brings that root back to its start page when it
    // has moved in place.
    void didSelectViewController(platform::TabBarController* tabBar, platform::ViewController* vc) override;

protected:
    void viewDidLoad() override;

private:
    static void popTab(int index);
};

} // namespace vexlo
