/*
 * Builds the root tab bar of three navigation stacks and offers static calls that act on whichever
 * instance setCurrent registered. setCurrent also installs those calls into WebTabBarHooks, so web
 * screens switch tabs and pop stacks through them. viewDidLoad adds the tabs in kTabs order, and
 * the indices 0, 1 and 2 used by popTab, setSelectedIndex and rowOfRoot depend on that order. As
 * its own delegate, the controller logs an analytics event for each tab chosen and calls
 * returnToStart on a web root that is shown alone in its stack.
 */
#include "TKTabBarController.h"

#include "account/LoginViewController.h"

#include "base/uikit/KZExtension.h"
#include "home/ManageMoneyViewController.h"
#include "platform/core/Analytics.h"
#include "platform/ui/AppWindow.h"
#include "platform/ui/Images.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarItem.h"
#include "security/VXLockViewController.h"
#include "web/AccountViewController.h"
#include "web/HelpViewController.h"
#include "web/WebTabBarHooks.h"
#include "web/WebViewController.h"

#include <QPointer>

// Q_INIT_RESOURCE cannot be used inside a namespace, so the shell resources are registered from
// this file-scope helper.
static void initShellResources() {
    Q_INIT_RESOURCE(shell);
}

namespace vexlo {
namespace {

// A QPointer, so current() becomes null once the registered controller is destroyed instead of
// pointing at a freed object.
QPointer<TKTabBarController> g_current;

constexpr quint32 kTitleColor = 0xFFA6AFB9;
constexpr quint32 kSelectedTitleColor = 0xFFFF6622;
constexpr qreal kTitleFontSize = 10.5;

struct TabRow {
    const char* title;
    const char* image;
    const char* selectedImage;
    const char* event;
};

// The row order is the tab order: row 0 is the home tab, row 1 the account tab and row 2 the help
// tab, and each row's event is logged when its tab is chosen.
const TabRow kTabs[] = {
    {"理财", "tabbar_icon_tillwick", "tabbar_icon_tillwick_selected", "tabbar_licai"},
    {"帐户", "tabbar_icon_account", "tabbar_icon_account_selected", "tabbar_zhanghao"},
    {"帮助", "tabbar_icon_help", "tabbar_icon_help_selected", "tabbar_bangzhu"},
};

// The row of a tab, found by the class of its navigation stack's first controller.
int rowOfRoot(const platform::ViewController* root) {
    if (qobject_cast<const ManageMoneyViewController*>(root))
        return 0;
    if (qobject_cast<const AccountViewController*>(root))
        return 1;
    if (qobject_cast<const HelpViewController*>(root))
        return 2;
    // Any other root gives -1, and shouldSelectViewController then logs nothing.
    return -1;
}

platform::NavigationController* navigationAt(int index) {
    TKTabBarController* tabBar = TKTabBarController::current();
    if (!tabBar)
        return nullptr;
    const auto children = tabBar->viewControllers();
    // An index outside the child list, or a child that is not a navigation stack, gives null, and
    // popTab then does nothing.
    return index >= 0 && index < children.size() ? qobject_cast<platform::NavigationController*>(children[index])
                                                 : nullptr;
}

} // namespace

TKTabBarController::TKTabBarController(QObject* parent) : platform::TabBarController(parent) {
    // The static local runs this lambda once per process, so the resources are registered and the
    // shared item appearance is set when the first controller is built; later instances reuse
    // both.
    static const bool appearanceSet = [] {
        initShellResources();
        auto& appearance = platform::TabBarItem::appearance();
        appearance.fontSize = kTitleFontSize;
        appearance.titleColor = KZExtension::colorWithInt(kTitleColor);
        appearance.selectedTitleColor = KZExtension::colorWithInt(kSelectedTitleColor);
        return true;
    }();
    Q_UNUSED(appearanceSet)
}

TKTabBarController* TKTabBarController::current() {
    return g_current;
}

void TKTabBarController::setCurrent(TKTabBarController* controller) {
    g_current = controller;
    // Every hook except isManageMoneyController reaches a controller through current() at the
    // moment it is called. The hooks therefore follow a later setCurrent, or the controller's
    // destruction, without being installed again.
    WebTabBarHooks::Hooks hooks;
    hooks.popToManageMoneyController = &TKTabBarController::popToManageMoneyController;
    hooks.popToAccountMoneyController = &TKTabBarController::popToAccountMoneyController;
    hooks.tkTabBarControllerToManageMoneyController = &TKTabBarController::tkTabBarControllerToManageMoneyController;
    hooks.tkTabBarControllerToAccountController = &TKTabBarController::tkTabBarControllerToAccountController;
    hooks.tkTabBarControllerToHelpViewController = &TKTabBarController::tkTabBarControllerToHelpViewController;
    hooks.tabBarController = []() -> platform::TabBarController* { return TKTabBarController::current(); };
    hooks.presentLoginViewController = &TKTabBarController::presentLoginViewController;
    hooks.isManageMoneyController = [](const platform::ViewController* vc) {
        return qobject_cast<const ManageMoneyViewController*>(vc) != nullptr;
    };
    WebTabBarHooks::install(std::move(hooks));
}

void TKTabBarController::viewDidLoad() {
    platform::TabBarController::viewDidLoad();
    // The order of these three calls fixes the tab indices 0, 1 and 2 that kTabs, rowOfRoot,
    // popTab and the setSelectedIndex calls assume.
    setUpChildControllerWith(new ManageMoneyViewController, kTabs[0].image, kTabs[0].selectedImage,
                             QString::fromUtf8(kTabs[0].title));
    setUpChildControllerWith(new AccountViewController, kTabs[1].image, kTabs[1].selectedImage,
                             QString::fromUtf8(kTabs[1].title));
    setUpChildControllerWith(new HelpViewController, kTabs[2].image, kTabs[2].selectedImage,
                             QString::fromUtf8(kTabs[2].title));
    tabBar()->setBackgroundColor(Qt::white);
    KZExtension::addLineToTop(tabBar());
    // Becoming its own delegate is what routes tab taps to shouldSelectViewController and
    // didSelectViewController.
    setDelegate(this);
}

void TKTabBarController::setUpChildControllerWith(platform::ViewController* root, const QString& norImage,
                                                  const QString& selImage, const QString& title) {
    root->setHidesBottomBarWhenPushed(false);
    root->setTitle(title);
    root->setEdgesForExtendedLayout({});
    root->setAutomaticallyAdjustsScrollViewInsets(false);
    root->setModalPresentationCapturesStatusBarAppearance(false);
    // Each icon drawn once, for both items.
    const QPixmap normal = platform::Images::named(norImage);
    const QPixmap selected = platform::Images::named(selImage);
    root->tabBarItem()->setImage(normal);
    root->tabBarItem()->setSelectedImage(selected);
    auto* navigation = new platform::NavigationController(root);
    navigation->tabBarItem()->setTitle(title);
    navigation->tabBarItem()->setImage(normal);
    navigation->tabBarItem()->setSelectedImage(selected);
    addChildViewController(navigation);
}

// This only logs and never refuses a tab. For example, a stack whose first controller is an
// AccountViewController logs "tabbar_zhanghao"; an empty stack or an unknown root logs nothing.
bool TKTabBarController::shouldSelectViewController(platform::TabBarController*, platform::ViewController* vc) {
    if (auto* navigation = qobject_cast<platform::NavigationController*>(vc)) {
        const auto stack = navigation->viewControllers();
        const int row = stack.isEmpty() ? -1 : rowOfRoot(stack.first());
        if (row >= 0)
            platform::Analytics::event(QString::fromLatin1(kTabs[row].event));
    }
    return true;
}

void TKTabBarController::didSelectViewController(platform::TabBarController*, platform::ViewController* vc) {
    auto* navigation = qobject_cast<platform::NavigationController*>(vc);
    // Nothing happens unless the root is the only controller in its stack, which means the root is
    // what the tab shows; a root that is not a web page is left as it is.
    if (!navigation || navigation->viewControllers().size() != 1)
        return;
    if (auto* root = qobject_cast<WebViewController*>(navigation->viewControllers().first()))
        root->returnToStart();
}

void TKTabBarController::popTab(int index) {
    if (auto* navigation = navigationAt(index))
        navigation->popToRootViewController(false);
}

void TKTabBarController::popToManageMoneyController() {
    popTab(0);
}

void TKTabBarController::popToAccountMoneyController() {
    popTab(1);
}

// Both the home stack and the account stack are popped to their roots without animation before the
// switch, so the tab left and the tab entered each show their root.
void TKTabBarController::tkTabBarControllerToManageMoneyController() {
    popToAccountMoneyController();
    popToManageMoneyController();
    if (auto* tabBar = current())
        tabBar->setSelectedIndex(0);
}

void TKTabBarController::tkTabBarControllerToAccountController() {
    popToManageMoneyController();
    popToAccountMoneyController();
    if (auto* tabBar = current())
        tabBar->setSelectedIndex(1);
}

// Only the home stack and the account stack are reset; the help stack keeps whatever was pushed on
// it.
void TKTabBarController::tkTabBarControllerToHelpViewController() {
    popToManageMoneyController();
    popToAccountMoneyController();
    if (auto* tabBar = current())
        tabBar->setSelectedIndex(2);
}

void TKTabBarController::refreshManageMoneyController() {
    // This goes through the key window's root rather than current(). It reloads only the topmost
    // page of the first tab's stack, only when that stack holds at least two controllers and only
    // when the top is a web page; with just the root in the stack, nothing happens.
    auto* window = qobject_cast<platform::PhoneWindow*>(platform::AppWindow::keyWindow());
    auto* root = qobject_cast<platform::TabBarController*>(window ? window->rootViewController() : nullptr);
    if (!root || root->viewControllers().isEmpty())
        return;
    auto* navigation = qobject_cast<platform::NavigationController*>(root->viewControllers().first());
    if (!navigation || navigation->viewControllers().size() < 2)
        return;
    if (auto* page = qobject_cast<WebViewController*>(navigation->viewControllers().last()))
        page->startRequestUrl();
}

void TKTabBarController::presentLoginViewController() {
    TKTabBarController* tabBar = current();
    if (!tabBar)
        return;
    auto* navigation = new platform::NavigationController(new LoginViewController);
    // Presenting while something is presented does nothing; the new stack is then let go.
    tabBar->presentViewController(navigation, false);
    if (!platform::ViewController::hasOwner(navigation))
        platform::ViewController::releaseLater(navigation);
}

void TKTabBarController::presentSettingGestureController() {
    if (TKTabBarController* tabBar = current())
        VXLockViewController::presentAbove(tabBar, true, false);
}

void TKTabBarController::presentSettingGestureControllerFrom(platform::ViewController* controller) {
    // A null controller presents nothing.
    if (controller)
        VXLockViewController::presentAbove(controller, true, true);
}

} // namespace vexlo
