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

// Login's links, 20 below the button, 13 high: "手机动态码登录" at the left.
constexpr QPoint kLoginSmsLink{60, kLoginPanelTop + 89 + 20 + 44 + 20 + 6};

// SMS-code login: the panel as the login screen's; the phone row has the code button (85 wide) at its
// right, behind a vertical hairline at x 289.
constexpr QPoint kSmsPhoneField{190, kLoginPanelTop + 22};
constexpr QPoint kSmsCodeButton{kWidth - 42, kLoginPanelTop + 22};
constexpr QPoint kSmsCodeField{230, kLoginPanelTop + 89 - 22};
constexpr QPoint kSmsButtonHairline{kWidth - 85 - 1, kLoginPanelTop + 10};
inline const QColor kHairline{0xF6, 0xF6, 0xF6};

// The picture-code card: 300 x 180, centred, 150 below the window's top (its dimmed layer covers the
// whole window, bar included); its field 60 from the card's top, 40 high; cancel and confirm side by
// side at its bottom. Around it the page shows at half brightness.
constexpr int kCardLeft = (kWidth - 300) / 2;
constexpr int kCardTop = 150;
constexpr QPoint kCardField{kCardLeft + 80, kCardTop + 80};
constexpr QPoint kCardConfirm{kCardLeft + 225, kCardTop + 155};
constexpr QPoint kDimmedPage{20, 450};

// Registration: the white panel right under the 120-point header, 134 high: phone (with the code
// button, 85 wide, at its right), SMS code, password; the button 20 below the panel.
constexpr int kRegisterPanelTop = kBar + 120;
constexpr QPoint kRegisterPhoneField{190, kRegisterPanelTop + 22};
constexpr QPoint kRegisterCodeButton{kWidth - 42, kRegisterPanelTop + 22};
constexpr QPoint kRegisterCodeField{230, kRegisterPanelTop + 134 - 45 - 22};
constexpr QPoint kRegisterPasswordField{230, kRegisterPanelTop + 134 - 22};
constexpr QPoint kRegisterButton{kWidth / 2, kRegisterPanelTop + 134 + 20 + 22};
// Below the button: the page's own grey.
constexpr QPoint kRegisterEmptyPage{kWidth / 2, 450};
inline const QColor kRegisterBackground{0xF1, 0xF2, 0xF3};

// The gesture grid fills the window's width: 60-point points with equal gaps of (375 - 180) / 4, the
// grid 60 below the middle while setting, 30 below it while verifying.
constexpr int kGap = (kWidth - 3 * 60) / 4;
constexpr QPoint gridPoint(int tag, int gridTop) {
    return {kGap + (tag % 3) * (kGap + 60) + 30, gridTop + kGap + (tag / 3) * (kGap + 60) + 30};
}
constexpr int kSettingGridTop = kHeight / 2 + 60 - kWidth / 2;
constexpr int kVerifyGridTop = kHeight / 2 + 30 - kWidth / 2;

// "使用账户登录" at the foot of the verify screen, in its blue.
inline const QColor kAccountLoginBlue{71, 146, 248};
constexpr int kAccountLoginTop = kHeight - 40 - 15;

} // namespace vexlo::test::points
