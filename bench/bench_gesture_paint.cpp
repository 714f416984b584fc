// gesture_paint_ms: one repaint of the gesture grid at 375 x 667 while a drawing joins all nine
// points, the line and its tail to the finger included (median of many repaints).
#include "platform/ui/PhoneWindow.h"
#include "security/VXLockView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vexlo;

namespace {

constexpr int kRuns = 301;

void sendMouse(QWidget* widget, QEvent::Type type, const QPointF& pos) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Counts the paints the grid really gets, so a repaint that paints nothing is not measured.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::PhoneWindow window;
    window.resize(375, 667);
    auto* grid = new VXLockView(&window);
    // Where the lock screen puts it: a square as wide as the screen, centred 60 below the middle.
    grid->setGeometry(0, 667 / 2 + 60 - 375 / 2, 375, 375);
    window.show();
    grid->show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "bench_gesture_paint: the window was not exposed\n");
        return 1;
    }
    PaintCounter counter;
    grid->installEventFilter(&counter);

    // All nine points joined (a snake through the grid), the finger held past the last one.
    const int order[] = {0, 1, 2, 5, 4, 3, 6, 7, 8};
    sendMouse(grid, QEvent::MouseButtonPress, grid->pointFrame(order[0]).center());
    for (int tag : order)
        sendMouse(grid, QEvent::MouseMove, grid->pointFrame(tag).center());
    sendMouse(grid, QEvent::MouseMove, grid->pointFrame(8).center() + QPointF(20, 30));
    if (grid->selectedTags().size() != 9) {
        std::fprintf(stderr, "bench_gesture_paint: the drawing did not join nine points\n");
        return 1;
    }

    std::vector<double> runs;
    runs.reserve(kRuns);
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        grid->repaint();
        runs.push_back(timer.nsecsElapsed() / 1e6);
    }
    if (counter.paints < kRuns) {
        std::fprintf(stderr, "bench_gesture_paint: the grid was not painted\n");
        return 1;
    }
    std::sort(runs.begin(), runs.end());
    std::printf("gesture_paint_ms %.2f ms\n", runs[runs.size() / 2]);
    return 0;
}
