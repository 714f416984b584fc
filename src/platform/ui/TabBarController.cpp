/*
 * Keeps an ordered list of child controllers and shows the selected child's view in a content area
 * above a TabBar, whose selection it keeps in step. setViewControllers filters the new list,
 * adopts the new children and releases the dropped ones. select switches the visible child. Both
 * bracket the change with appearance transitions only while the view is loaded and this controller
 * is appearing. Taps reach userTapped, which consults the delegate; code-driven selection goes
 * straight to select. layoutChildren places the bar, sizes the content area and reparents the
 * selected child's view.
 */
#include "TabBarController.h"

#include "ContainerView.h"
#include "NavigationController.h"
#include "TabBar.h"
#include "TabBarItem.h"

#include <QResizeEvent>
#include <QWidget>

namespace vexlo::platform {

TabBarController::TabBarController(QObject* parent) : ViewController(parent) {}

TabBarController::~TabBarController() = default;

QList<ViewController*> TabBarController::viewControllers() const {
    QList<ViewController*> list;
    // Entries for children deleted elsewhere read null and are left out.
    for (const auto& c : m_children) {
        if (c)
            list.append(c);
    }
    return list;
}

ViewController* TabBarController::selectedViewController() const {
    return m_selected >= 0 && m_selected < m_children.size() ? m_children.at(m_selected).data() : nullptr;
}

QWidget* TabBarController::loadView() {
    // The container's layout callback lays out the bar and the content area again.
    auto* view = new ContainerView([this] { layoutChildren(); });
    m_content = new QWidget(view);
    m_tabBar = new TabBar(view);
    connect(m_tabBar, &TabBar::tapped, this, &TabBarController::userTapped);
    return view;
}

void TabBarController::viewDidLoad() {
    ViewController::viewDidLoad();
    // The bar exists only from here on, so children set before the view loaded get their items
    // now.
    refreshItems();
    layoutChildren();
}

TabBar* TabBarController::tabBar() {
    // Forces the view to load, so the bar it returns has been created.
    view();
    return m_tabBar;
}

QList<ViewController*> TabBarController::appearanceChildren() const {
    ViewController* selected = selectedViewController();
    // Only the selected child takes part in this controller's appearance transitions.
    return selected ? QList<ViewController*>{selected} : QList<ViewController*>{};
}

void TabBarController::setViewControllers(const QList<ViewController*>& controllers) {
    ViewController* oldSelected = selectedViewController();
    QList<ViewController*> next;
    for (ViewController* c : controllers) {
        if (!c || c == this || next.contains(c))
            continue;
        // Controllers belonging to another container, or that take part in a presentation, are
        // skipped without notice.
        if ((c->parentViewController() && c->parentViewController() != this) || c->presentingViewController())
            continue;
        next.append(c);
    }
    const bool onScreen = isViewLoaded() && isAppearing();
    if (onScreen && oldSelected && !next.contains(oldSelected))
        oldSelected->beginAppearanceTransition(false, false);
    const QList<ViewController*> old = viewControllers();
    m_children.clear();
    for (ViewController* c : next) {
        adoptChild(c);
        m_children.append(c);
    }
    // Selection follows the old selected controller to its new index, otherwise falls to 0; an
    // empty list gives -1. Example: old [A, B, C] with B selected, new [C, B] gives 1; new [C]
    // gives 0.
    m_selected = next.isEmpty() ? -1 : std::max<int>(0, int(next.indexOf(oldSelected)));
    ViewController* newSelected = selectedViewController();
    if (onScreen && newSelected != oldSelected && newSelected)
        newSelected->beginAppearanceTransition(true, false);
    refreshItems();
    layoutChildren();
    if (onScreen && oldSelected && !next.contains(oldSelected))
        oldSelected->endAppearanceTransition();
    // didAppear is sent only once this controller itself has appeared; while it is still
    // appearing, its own endAppearanceTransition forwards the end to the selected child.
    if (onScreen && newSelected != oldSelected && newSelected && appearance() == Appearance::Appeared)
        newSelected->endAppearanceTransition();
    // Dropped children lose their parent link and detach their views; those this container owned
    // are deleted later.
    for (ViewController* c : old) {
        if (!next.contains(c))
            releaseChild(c);
    }
    updateTabBarVisibility();
}

void TabBarController::addChildViewController(ViewController* controller) {
    // Goes through the same filtering, so a controller that is refused is simply not added.
    auto list = viewControllers();
    list.append(controller);
    setViewControllers(list);
}

void TabBarController::setSelectedIndex(int index) {
    if (index < 0 || index >= m_children.size())
        return;
    select(index);
}

void TabBarController::setSelectedViewController(ViewController* controller) {
    // A controller not in the list gives -1, which setSelectedIndex ignores.
    setSelectedIndex(int(viewControllers().indexOf(controller)));
}

void TabBarController::select(int index) {
    if (index == m_selected)
        return;
    ViewController* oldSelected = selectedViewController();
    ViewController* newSelected = m_children.at(index);
    const bool loaded = isViewLoaded();
    const bool onScreen = loaded && isAppearing();
    // The new child's view is loaded even off screen, so layoutChildren can place it.
    if (loaded && newSelected)
        newSelected->view();
    if (onScreen) {
        if (oldSelected)
            oldSelected->beginAppearanceTransition(false, false);
        if (newSelected)
            newSelected->beginAppearanceTransition(true, false);
    }
    m_selected = index;
    if (m_tabBar)
        m_tabBar->setSelectedIndex(index);
    updateTabBarVisibility();
    layoutChildren();
    if (onScreen) {
        if (oldSelected)
            oldSelected->endAppearanceTransition();
        if (newSelected && appearance() == Appearance::Appeared)
            newSelected->endAppearanceTransition();
    }
    // Emitted both for taps and for selection in code, but not when the index is unchanged.
    emit selectedIndexChanged(index);
}

void TabBarController::userTapped(int index) {
    ViewController* target = index >= 0 && index < m_children.size() ? m_children.at(index).data() : nullptr;
    if (!target)
        return;
    if (m_delegate && !m_delegate->shouldSelectViewController(this, target)) {
        // On a veto, the bar is set back to the current selection.
        if (m_tabBar)
            m_tabBar->setSelectedIndex(m_selected);
        return;
    }
    if (index == m_selected) {
        // The phone's tap on the selected tab: its stack goes back to the root.
        if (auto* nav = qobject_cast<NavigationController*>(target))
            nav->popToRootViewController(true);
    } else {
        select(index);
    }
    // Also sent for a tap on the tab that is already selected.
    if (m_delegate)
        m_delegate->didSelectViewController(this, target);
}

void TabBarController::refreshItems() {
    if (!m_tabBar)
        return;
    QList<TabBarItem*> items;
    // tabBarItem() creates an item on demand, so every child contributes one.
    for (ViewController* c : viewControllers())
        items.append(c->tabBarItem());
    m_tabBar->setItems(items);
    m_tabBar->setSelectedIndex(m_selected);
}

void TabBarController::setTabBarHidden(bool hidden) {
    if (hidden == m_tabBarHidden)
        return;
    m_tabBarHidden = hidden;
    layoutChildren();
}

void TabBarController::updateTabBarVisibility() {
    bool hidden = false;
    if (auto* nav = qobject_cast<NavigationController*>(selectedViewController())) {
        for (ViewController* c : nav->viewControllers())
            hidden = hidden || c->hidesBottomBarWhenPushed();
    }
    setTabBarHidden(hidden);
}

void TabBarController::layoutChildren() {
    if (!isViewLoaded() || !m_tabBar)
        return;
    QWidget* v = view();
    // The bar keeps its full-height slot at the bottom even while hidden; only the content height
    // changes: a view 480 high gives content 431 with the bar and 480 without it.
    const int barHeight = m_tabBarHidden ? 0 : TabBar::kHeight;
    m_tabBar->setGeometry(0, v->height() - TabBar::kHeight, v->width(), TabBar::kHeight);
    m_tabBar->setVisible(!m_tabBarHidden);
    m_tabBar->raise();
    const QRect content(0, 0, v->width(), std::max(0, v->height() - barHeight));
    m_content->setGeometry(content);
    ViewController* selected = selectedViewController();
    for (ViewController* c : viewControllers()) {
        if (c != selected && c->isViewLoaded())
            c->view()->hide();
    }
    if (selected) {
        QWidget* child = selected->view();
        // The selected view is reparented on its first show and whenever it has been taken out of
        // the content area, as releaseChild and dismissal do.
        if (child->parentWidget() != m_content)
            child->setParent(m_content);
        selected->setViewFrame(QRect(QPoint(0, 0), content.size()));
        child->show();
    }
}

} // namespace vexlo::platform
