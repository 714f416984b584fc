/*
 * Keeps one hook per screen action in file-local globals; each call runs its hook if one was set
 * and otherwise returns without doing anything.
 */
#include "RequestUi.h"

namespace vexlo::RequestUi {
namespace {
std::function<void()> g_hideLoading;
std::function<void(const QString&)> g_showTip;
} // namespace

void setHideLoadingInKeyWindow(std::function<void()> hide) {
    g_hideLoading = std::move(hide);
}

void hideLoadingInKeyWindow() {
    if (g_hideLoading)
        g_hideLoading();
}

void setShowTip(std::function<void(const QString&)> show) {
    g_showTip = std::move(show);
}

void showTip(const QString& text) {
    if (g_showTip)
        g_showTip(text);
}

} // namespace vexlo::RequestUi
