#pragma once

#include "ViewController.h"

#include <QList>

namespace vexlo::platform {

class BarButtonItem;
class NavigationBar;

// A stack of controllers under a navigation bar; the top one's view fills the area below the bar.
// Callbacks, in the phone's order (the outgoing top first, then the incoming one):
//   push:  B viewDidLoad, A willDisappear, B willAppear, A didDisappear, B didAppear
//   pop:   B willDisappear, A willAppear, B didDisappear, A didAppear
// Only while the navigation controller itself is on screen; a stack changed off screen shows its
// new top when it appears.
class NavigationController : public ViewController {
    Q_OBJECT
public:
    explicit NavigationController(ViewController* rootViewController = nullptr, QObject* parent = nullptr);
    ~NavigationController() override;

    QList<ViewController*> viewControllers() const;
    ViewController* topViewController() const;
    ViewController* visibleViewController() const;

    // On a non-empty stack the pushed controller is marked to hide the bottom bar first. A controller
    // already on a stack (or presented) is not pushed.
    void pushViewController(ViewController* controller, bool animated);
    // Returns the popped controller (deleted later unless pushed again), or nothing on a stack of one.
    ViewController* popViewController(bool animated);
    QList<ViewController*> popToRootViewController(bool animated);
    QList<ViewController*> popToViewController(ViewController* controller, bool animated);
    void setViewControllers(const QList<ViewController*>& controllers, bool animated);

    NavigationBar* navigationBar();
    bool isNavigationBarHidden() const { return m_barHidden; }
    void setNavigationBarHidden(bool hidden, bool animated = false);

    // Without its own, the tab item is the root controller's.
    TabBarItem* tabBarItem() override;

signals:
    void stackChanged();

protected:
    QWidget* loadView() override;
    void viewDidLoad() override;
    QList<ViewController*> appearanceChildren() const override;

private:
    // Moves the stack from its current state to `next`, with the callbacks of the top's change.
    void transition(const QList<ViewController*>& next, bool animated, bool applyBarPreference);
    void layoutTop();
    void updateBar();
    QRect contentRect() const;

    QList<QPointer<ViewController>> m_stack;
    NavigationBar* m_bar = nullptr;
    QWidget* m_content = nullptr;
    BarButtonItem* m_backItem = nullptr;
    bool m_barHidden = false;
};

} // namespace vexlo::platform
