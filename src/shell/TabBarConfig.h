#pragma once

#include <QPointer>

namespace vexlo {

class TKTabBarController;

// Holder of the one root tab bar controller, made on first use.
class TabBarConfig {
public:
    TabBarConfig() = default;
    ~TabBarConfig();
    TabBarConfig(const TabBarConfig&) = delete;
    TabBarConfig& operator=(const TabBarConfig&) = delete;

    TKTabBarController* tabBarController();
    void setTabBarController(TKTabBarController* controller);

private:
    QPointer<TKTabBarController> m_tabBarController;
};

} // namespace vexlo
