#pragma once

#include <functional>

namespace vexlo {

namespace platform {
class TabBarController;
class ViewController;
} // namespace platform

// The tab bar's class methods as the web container and the bridge reach them. The tab bar lives in
// the shell, which installs these at start; a hook not installed does nothing.
class WebTabBarHooks {
public:
    struct Hooks {
        std::function<void()> popToManageMoneyController;
        std::function<void()> popToAccountMoneyController;
        std::function<void()> tkTabBarControllerToManageMoneyController;
        std::function<void()> tkTabBarControllerToAccountController;
        std::function<void()> tkTabBarControllerToHelpViewController;
        std::function<void()> presentLoginViewController;
        // The one tab bar controller (tabs 0 home, 1 account, 2 help), or nothing yet.
        std::function<platform::TabBarController*()> tabBarController;
        // Whether the controller is the home screen.
        std::function<bool(const platform::ViewController*)> isManageMoneyController;
    };

    static void install(Hooks hooks);
    static const Hooks& hooks();

    static void popToManageMoneyController();
    static void popToAccountMoneyController();
    static void tkTabBarControllerToManageMoneyController();
    static void tkTabBarControllerToAccountController();
    static void tkTabBarControllerToHelpViewController();
    static void presentLoginViewController();
    static platform::TabBarController* tabBarController();
    static bool isManageMoneyController(const platform::ViewController* controller);
};

} // namespace vexlo
