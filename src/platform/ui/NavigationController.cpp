/*
 * Holds a stack of child view controllers and shows only the top one, under a 44-point navigation
 * bar. Every change to the stack, whether push, pop, pop-to or set, goes through transition.
 * transition adopts the new children, replaces the stack and drives the old and new tops'
 * appearance callbacks while the controller is on screen. It then lays out, releases children that
 * left, updates the tab bar's visibility and emits stackChanged. layoutTop sizes the bar and the
 * content area, hides every other child's view and points the bar at the top's navigation item,
 * adding a back button that pops when there is a controller below.
 */
#include "NavigationController.h"

#include "BarButtonItem.h"
#include "ContainerView.h"
#include "NavigationBar.h"
#include "NavigationItem.h"
#include "TabBarController.h"

#include <QResizeEvent>
#include <QWidget>

namespace vexlo::platform {
namespace {

// The back button's title when the controller below has neither a back-button title nor a title.
const char kDefaultBackTitle[] = "返回";

} // namespace

NavigationController::NavigationController(ViewController* rootViewController, QObject* parent)
    : ViewController(parent) {
    // A root that already has a parent or presenter is ignored, leaving the stack empty.
    if (rootViewController && !rootViewController->parentViewController() &&
        !rootViewController->presentingViewController()) {
        adoptChild(rootViewController);
        m_stack.append(rootViewController);
    }
}

NavigationController::~NavigationController() = default;

QList<ViewController*> NavigationController::viewControllers() const {
    QList<ViewController*> list;
    // The stack holds guarded pointers; controllers that were deleted are skipped.
    for (const auto& c : m_stack) {
        if (c)
            list.append(c);
    }
    return list;
}

ViewController* NavigationController::topViewController() const {
    const auto list = viewControllers();
    return list.isEmpty() ? nullptr : list.constLast();
}

ViewController* NavigationController::visibleViewController() const {
    ViewController* top = topViewController();
    // A controller presented by this one counts as visible ahead of the top.
    if (ViewController* presented = presentedViewController())
        return presented;
    return top;
}

QWidget* NavigationController::loadView() {
    auto* view = new ContainerView([this] { layoutTop(); });
    // The bar and the content area are children of the container view.
    m_bar = new NavigationBar(view);
    m_content = new QWidget(view);
    return view;
}

void NavigationController::viewDidLoad() {
    ViewController::viewDidLoad();
    layoutTop();
}

NavigationBar* NavigationController::navigationBar() {
    // Asks for the view first, so that loadView has created the bar before it is returned.
    view();
    return m_bar;
}

void NavigationController::setNavigationBarHidden(bool hidden, bool) {
    // Before the view loads, only the flag is kept; viewDidLoad's layoutTop applies it.
    m_barHidden = hidden;
    if (isViewLoaded())
        layoutTop();
}

QList<ViewController*> NavigationController::appearanceChildren() const {
    ViewController* top = topViewController();
    // Only the top child takes part in appearance changes.
    return top ? QList<ViewController*>{top} : QList<ViewController*>{};
}

TabBarItem* NavigationController::tabBarItem() {
    ViewController* root = m_stack.isEmpty() ? nullptr : m_stack.constFirst().data();
    // The root's tab bar item stands for the whole stack.
    return root ? root->tabBarItem() : ViewController::tabBarItem();
}

QRect NavigationController::contentRect() const {
    const QWidget* v = const_cast<NavigationController*>(this)->view();
    // For example, a 320x568 view with the bar shown gives content at (0,44) that is 320x524.
    const int top = m_barHidden ? 0 : NavigationBar::kHeight;
    return QRect(0, top, v->width(), std::max(0, v->height() - top));
}

void NavigationController::layoutTop() {
    if (!isViewLoaded() || !m_bar)
        return;
    QWidget* v = view();
    m_bar->setGeometry(0, 0, v->width(), NavigationBar::kHeight);
    m_bar->setVisible(!m_barHidden);
    const QRect content = contentRect();
    m_content->setGeometry(content);
    ViewController* top = topViewController();
    for (ViewController* c : viewControllers()) {
        // Only the top's view stays visible in the content area.
        if (c != top && c->isViewLoaded())
            c->view()->hide();
    }
    if (top) {
        QWidget* topView = top->view();
        if (topView->parentWidget() != m_content)
            topView->setParent(m_content);
        top->setViewFrame(QRect(QPoint(0, 0), content.size()));
        topView->show();
    }
    // Keeps the bar above the content area.
    m_bar->raise();
    updateBar();
}

void NavigationController::updateBar() {
    if (!m_bar)
        return;
    const auto list = viewControllers();
    ViewController* top = list.isEmpty() ? nullptr : list.constLast();
    // The bar's own back button, for a pushed controller that set no left item of its own.
    BarButtonItem* back = nullptr;
    // A back button is made only when a controller lies below the top. Its title is the below
    // controller's back-button title, else its title, else the default.
    if (list.size() > 1) {
        ViewController* below = list.at(list.size() - 2);
        QString title = below->navigationItem()->backButtonTitle();
        if (title.isEmpty())
            title = below->navigationItem()->title();
        if (title.isEmpty())
            title = QString::fromUtf8(kDefaultBackTitle);
        // One back item is made and reused, with only its title updated; its action pops one
        // level.
        if (!m_backItem)
            m_backItem = new BarButtonItem(
                title, [this] { popViewController(true); }, this);
        else
            m_backItem->setTitle(title);
        back = m_backItem;
    }
    m_bar->setItem(top ? top->navigationItem() : nullptr, back);
}

void NavigationController::transition(const QList<ViewController*>& next, bool animated, bool applyBarPreference) {
    ViewController* oldTop = topViewController();
    const QList<ViewController*> old = viewControllers();
    // The new controllers are adopted before the stack is replaced, and children that left are
    // released only after layout.
    for (ViewController* c : next)
        adoptChild(c);
    m_stack.clear();
    for (ViewController* c : next)
        m_stack.append(c);
    ViewController* newTop = topViewController();

    if (isViewLoaded()) {
        const bool onScreen = isAppearing();
        const bool topChanged = oldTop != newTop;
        // The new top's view is requested before its appearance transition begins.
        if (newTop)
            newTop->view();
        if (onScreen && topChanged) {
            if (oldTop)
                oldTop->beginAppearanceTransition(false, animated);
            if (newTop)
                newTop->beginAppearanceTransition(true, animated);
        }
        // The bar follows the new top's preference only when the top really changes.
        if (applyBarPreference && topChanged && newTop)
            m_barHidden = newTop->prefersNavigationBarHidden();
        layoutTop();
        // A top that was removed is hidden; one that stays lower in the stack was already hidden
        // by layoutTop.
        if (oldTop && !next.contains(oldTop) && oldTop->isViewLoaded())
            oldTop->view()->hide();
        if (onScreen && topChanged) {
            if (oldTop)
                oldTop->endAppearanceTransition();
            // While this controller is still appearing its own end brings the new top's.
            if (newTop && appearance() == Appearance::Appeared)
                newTop->endAppearanceTransition();
        }
    }
    for (ViewController* c : old) {
        if (!next.contains(c))
            releaseChild(c);
    }
    if (TabBarController* tabs = tabBarController())
        tabs->updateTabBarVisibility();
    emit stackChanged();
}

void NavigationController::pushViewController(ViewController* controller, bool animated) {
    if (!controller || controller == this || controller->parentViewController() ||
        controller->presentingViewController() || viewControllers().contains(controller))
        return;
    // Every controller pushed above the root hides the bottom bar.
    if (!viewControllers().isEmpty())
        controller->setHidesBottomBarWhenPushed(true);
    auto next = viewControllers();
    next.append(controller);
    transition(next, animated, true);
}

ViewController* NavigationController::popViewController(bool animated) {
    auto next = viewControllers();
    // The root is never popped.
    if (next.size() < 2)
        return nullptr;
    ViewController* popped = next.takeLast();
    transition(next, animated, true);
    return popped;
}

QList<ViewController*> NavigationController::popToRootViewController(bool animated) {
    auto list = viewControllers();
    if (list.size() < 2)
        return {};
    return popToViewController(list.constFirst(), animated);
}

QList<ViewController*> NavigationController::popToViewController(ViewController* controller, bool animated) {
    auto list = viewControllers();
    const qsizetype index = list.indexOf(controller);
    // A controller that is missing or already on top yields an empty list and no transition.
    if (index < 0 || index == list.size() - 1)
        return {};
    // For example, with a stack of [A,B,C,D] and a pop to B, the index is 1, so C and D are
    // returned and [A,B] remain.
    const QList<ViewController*> popped = list.mid(index + 1);
    transition(list.mid(0, index + 1), animated, true);
    return popped;
}

void NavigationController::setViewControllers(const QList<ViewController*>& controllers, bool animated) {
    QList<ViewController*> next;
    for (ViewController* c : controllers) {
        // Null entries, this controller and duplicates are dropped. Controllers owned by another
        // parent or presented elsewhere are skipped, but this controller's own children are kept.
        if (!c || c == this || next.contains(c))
            continue;
        if ((c->parentViewController() && c->parentViewController() != this) || c->presentingViewController())
            continue;
        next.append(c);
    }
    transition(next, animated, true);
}

} // namespace vexlo::platform
