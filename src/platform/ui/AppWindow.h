#pragma once

#include <QSize>

class QWidget;

namespace vexlo::platform {

// The one phone-shaped application window. It is the key window; QApplication::activeWindow()
// never is (offscreen and unfocused windows have none).
class AppWindow {
public:
    // Logical size in points: 375 x 667 unless VEXLO_SCREEN_SIZE ("320x480") says otherwise.
    static QSize screenSize();
    static QWidget* keyWindow();
    // Not owned. Set by whoever makes the window (the application, or a test).
    static void setKeyWindow(QWidget* window);
};

} // namespace vexlo::platform
