#pragma once

#include "ViewController.h"

#include <QList>

namespace vexlo::platform {

class TabBar;
class TabBarController;

// Asked about the user's taps on the tab bar only; selection in code never reaches it.
class TabBarControllerDelegate {
public:
    virtual ~TabBarControllerDelegate() = default;
    virtual bool shouldSelectViewController(TabBarController*, ViewController*) { return true; }
    virtual void didSelectViewController(TabBarController*, ViewController*) {}
};

// Children (usually navigation controllers) behind a tab bar. Switching tabs calls, in order:
// A willDisappear, B willAppear, A didDisappear, B didAppear. The tab bar hides while the selected
// child is a navigation stack holding a controller that hides the bottom bar.
class TabBarController : public ViewController {
    Q_OBJECT
public:
    explicit TabBarController(QObject* parent = nullptr);
    ~TabBarController() override;

    void setViewControllers(const QList<ViewController*>& controllers);
    // Adds one more tab.
    void addChildViewController(ViewController* controller);
    QList<ViewController*> viewControllers() const;

    int selectedIndex() const { return m_selected; }
    void setSelectedIndex(int index);
    ViewController* selectedViewController() const;
    void setSelectedViewController(ViewController* controller);

    // Not owned.
    void setDelegate(TabBarControllerDelegate* delegate) { m_delegate = delegate; }
    TabBarControllerDelegate* delegate() const { return m_delegate; }

    TabBar* tabBar();
    bool isTabBarHidden() const { return m_tabBarHidden; }
    // Shows or hides the bar until the selected stack changes again.
    void setTabBarHidden(bool hidden);
    // Hides the bar when the selected stack holds a controller that hides the bottom bar.
    void updateTabBarVisibility();

signals:
    void selectedIndexChanged(int index);

protected:
    QWidget* loadView() override;
    void viewDidLoad() override;
    QList<ViewController*> appearanceChildren() const override;

private:
    void userTapped(int index);
    void select(int index);
    void layoutChildren();
    void refreshItems();

    QList<QPointer<ViewController>> m_children;
    int m_selected = -1;
    TabBarControllerDelegate* m_delegate = nullptr;
    TabBar* m_tabBar = nullptr;
    QWidget* m_content = nullptr;
    bool m_tabBarHidden = false;
};

} // namespace vexlo::platform
