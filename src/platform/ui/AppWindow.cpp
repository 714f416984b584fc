/*
 * Keeps the key window in a guarded pointer, which reads null once that widget is destroyed, and
 * reads the screen size from the environment.
 */
#include "AppWindow.h"

#include <QPointer>
#include <QRegularExpression>
#include <QWidget>

namespace vexlo::platform {
namespace {
QPointer<QWidget> g_keyWindow;
} // namespace

QSize AppWindow::screenSize() {
    // Each side needs 3 or 4 digits; any other value, "50x50" included, gives the default.
    static const QRegularExpression form(QStringLiteral("^(\\d{3,4})x(\\d{3,4})$"));
    const auto match = form.match(qEnvironmentVariable("VEXLO_SCREEN_SIZE"));
    if (match.hasMatch())
        return {match.captured(1).toInt(), match.captured(2).toInt()};
    return {375, 667};
}

QWidget* AppWindow::keyWindow() {
    return g_keyWindow;
}

void AppWindow::setKeyWindow(QWidget* window) {
    g_keyWindow = window;
}

} // namespace vexlo::platform
