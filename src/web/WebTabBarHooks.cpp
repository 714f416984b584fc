/*
 * Keeps one process-wide set of tab-bar callbacks, which install replaces as a whole, and forwards
 * each static call to its callback. When a callback is empty, the call does nothing:
 * tabBarController then gives null and isManageMoneyController gives false.
 */
#include "WebTabBarHooks.h"

namespace vexlo {
namespace {

// A function-local static, so the set exists on first use, even before install runs.
WebTabBarHooks::Hooks& storage() {
    static WebTabBarHooks::Hooks hooks;
    return hooks;
}

void run(const std::function<void()>& hook) {
    if (hook)
        hook();
}

} // namespace

void WebTabBarHooks::install(Hooks hooks) {
    storage() = std::move(hooks);
}

const WebTabBarHooks::Hooks& WebTabBarHooks::hooks() {
    return storage();
}

void WebTabBarHooks::popToManageMoneyController() {
    run(storage().popToManageMoneyController);
}

void WebTabBarHooks::popToAccountMoneyController() {
    run(storage().popToAccountMoneyController);
}

void WebTabBarHooks::tkTabBarControllerToManageMoneyController() {
    run(storage().tkTabBarControllerToManageMoneyController);
}

void WebTabBarHooks::tkTabBarControllerToAccountController() {
    run(storage().tkTabBarControllerToAccountController);
}

void WebTabBarHooks::tkTabBarControllerToHelpViewController() {
    run(storage().tkTabBarControllerToHelpViewController);
}

void WebTabBarHooks::presentLoginViewController() {
    run(storage().presentLoginViewController);
}

platform::TabBarController* WebTabBarHooks::tabBarController() {
    return storage().tabBarController ? storage().tabBarController() : nullptr;
}

bool WebTabBarHooks::isManageMoneyController(const platform::ViewController* controller) {
    // A null controller gives false without calling the hook.
    return controller && storage().isManageMoneyController && storage().isManageMoneyController(controller);
}

} // namespace vexlo
