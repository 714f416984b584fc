#include "TabBarConfig.h"

#include "TKTabBarController.h"

namespace vexlo {

TabBarConfig::~TabBarConfig() {
    // The window owns the controller once it is root; before that, this holder does.
    if (m_tabBarController && !m_tabBarController->parent())
        delete m_tabBarController.data();
}

TKTabBarController* TabBarConfig::tabBarController() {
    if (!m_tabBarController)
        m_tabBarController = new TKTabBarController;
    return m_tabBarController;
}

void TabBarConfig::setTabBarController(TKTabBarController* controller) {
    m_tabBarController = controller;
}

} // namespace vexlo
