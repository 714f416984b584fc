#include "platform/ui/AppWindow.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(vexlo::platform::AppWindow::screenSize());
    vexlo::platform::AppWindow::setKeyWindow(&window);
    window.show();
    return app.exec();
}
