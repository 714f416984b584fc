#pragma once

#include <QColor>
#include <QPoint>

// Where a person's finger lands on the 375 x 667 window, worked out from the fixed layout: a 44-point
// navigation bar on top, a 49-point tab bar at the bottom of a tab's root, and each screen's own
// rows below the bar. The app cannot be asked through the X server where its widgets are.
namespace vexlo::test::points {

constexpr int kBar = 44;
constexpr int kWidth = 375;
constexpr int kHeight = 667;

// Tab bar: three equal tabs.
constexpr QPoint kHomeTab{kWidth / 6, kHeight - 24};
constexpr QPoint kAccountTab{kWidth / 2, kHeight - 24};
constexpr QPoint kHelpTab{kWidth * 5 / 6, kHeight - 24};

// Navigation bar items: 12 in from each edge, 30 high.
constexpr QPoint kBarLeftItem{24, kBar / 2};
// A two-character title item ("注册", "登录") at the right.
constexpr QPoint kBarRightTitle{kWidth - 12 - 16, kBar / 2};

// Login: a header 8/25 of the width high (120), the white panel 20 below it, 89 high, two rows of 44
// with their fields from x 93; the button 20 below the panel.
constexpr int kLoginPanelTop = kBar + 120 + 20;
constexpr QPoint kLoginPhoneField{230, kLoginPanelTop + 22};
constexpr QPoint kLoginPasswordField{230, kLoginPanelTop + 89 - 22};
constexpr QPoint kLoginButton{kWidth / 2, kLoginPanelTop + 89 + 20 + 22};
// Below the links, on the page itself: a tap outside the fields.
constexpr QPoint kLoginEmptyPage{kWidth / 2, 520};
// The page's own colour, just above the panel.
constexpr QPoint kLoginPageBackground{kWidth / 2, kLoginPanelTop - 8};
inline const QColor kLoginBackground{245, 246, 245};

// Registration: the white panel right under the 120-point header, 134 high: phone (with the code
// button, 85 wide, at its right), SMS code, password; the button 20 below the panel.
constexpr int kRegisterPanelTop = kBar + 120;
constexpr QPoint kRegisterPhoneField{190, kRegisterPanelTop + 22};
constexpr QPoint kRegisterCodeButton{kWidth - 42, kRegisterPanelTop + 22};
constexpr QPoint kRegisterCodeField{230, kRegisterPanelTop + 134 - 45 - 22};
constexpr QPoint kRegisterPasswordField{230, kRegisterPanelTop + 134 - 22};
constexpr QPoint kRegisterButton{kWidth / 2, kRegisterPanelTop + 134 + 20 + 22};

} // namespace vexlo::test::points
