#pragma once

#include <QString>

#include <functional>

namespace vexlo {

// The two things a request does to the screen: remove the window's loading overlay when an exchange
// fails, and show a one-second tip. The request layer never links widgets; the screen kit installs
// the real work here at start-up (ShowTipManager), and without it both do nothing.
namespace RequestUi {

void setHideLoadingInKeyWindow(std::function<void()> hide);
void hideLoadingInKeyWindow();

void setShowTip(std::function<void(const QString&)> show);
void showTip(const QString& text);

} // namespace RequestUi

} // namespace vexlo
