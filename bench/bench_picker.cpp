// picker_open_ms: from the sheet's "从手机相册获取" to the first album's thumbnails drawn, with 500
// photos in a private Pictures folder (median of cold runs: a new feedback screen and no cached
// thumbnails each time).
// feedback_photos_ready_ms: with 800 photos of 3000 x 2250, after a fast scroll from the newest to
// the oldest (a row every 4 ms), from "完成" with two photos marked to both prepared for upload
// ("提交" enabled again) (median of cold runs).
// picker_quit_ms: the application quits right after such a scroll: from the quit to the end of the
// application object, whose photo library waits for its decodes.
#include "feedback/FeedbackViewController.h"
#include "feedback/MessagePhotoView.h"
#include "feedback/XPKAssetGroupViewCell.h"
#include "feedback/XPKAssetGroupViewController.h"
#include "feedback/XPKAssetPickerController.h"
#include "feedback/XPKAssetViewCell.h"
#include "feedback/XPKAssetViewController.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/PhotoLibrary.h"
#include "support/PhotoFolder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace vexlo;

namespace {

constexpr int kPhotos = 500;
constexpr int kRuns = 7;
constexpr int kLargePhotos = 800;
constexpr int kLargeRuns = 3;

// Runs the event loop until `done` holds (or 30 s pass); false on time-out.
template <class F> bool waitFor(F done) {
    QElapsedTimer limit;
    limit.start();
    while (!done()) {
        if (limit.elapsed() > 30000)
            return false;
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

double openOnce(platform::NavigationController* navigation, platform::PhoneWindow* window) {
    platform::PhotoLibrary::defaultLibrary()->clearCache();
    auto* screen = new FeedbackViewController;
    navigation->pushViewController(screen, false);
    screen->photoView()->openMenu();
    platform::ActionSheet* sheet = platform::ActionSheet::shownIn(window);
    if (!sheet)
        return -1;

    QElapsedTimer timer;
    timer.start();
    sheet->buttonAt(0)->click();
    auto* picker = qobject_cast<XPKAssetPickerController*>(screen->presentedViewController());
    auto* groups = picker ? qobject_cast<XPKAssetGroupViewController*>(picker->topViewController()) : nullptr;
    if (!groups || !waitFor([&] { return !groups->cells().isEmpty(); }))
        return -1;
    XPKAssetViewController* grid = groups->openGroup(0);
    if (!grid || !waitFor([&] { return grid->visibleThumbnailsLoaded() && !grid->visibleCells().isEmpty(); }))
        return -1;
    grid->view()->repaint();
    const double ms = timer.nsecsElapsed() / 1e6;

    screen->dismissViewController(false);
    navigation->popViewController(false);
    return ms;
}

// Runs the event loop for about `ms` milliseconds.
void pause(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The picker of a new feedback screen on its first album, scrolled from the end to the top a row
// every 4 ms; nullptr when it did not show.
XPKAssetViewController* scrolledGrid(FeedbackViewController* screen, platform::PhoneWindow* window) {
    screen->photoView()->openMenu();
    platform::ActionSheet* sheet = platform::ActionSheet::shownIn(window);
    if (!sheet)
        return nullptr;
    sheet->buttonAt(0)->click();
    auto* picker = qobject_cast<XPKAssetPickerController*>(screen->presentedViewController());
    auto* groups = picker ? qobject_cast<XPKAssetGroupViewController*>(picker->topViewController()) : nullptr;
    if (!groups || !waitFor([&] { return !groups->cells().isEmpty(); }))
        return nullptr;
    XPKAssetViewController* grid = groups->openGroup(0);
    if (!grid || !waitFor([&] { return !grid->visibleCells().isEmpty(); }))
        return nullptr;
    QScrollBar* scroll = grid->tableView()->verticalScrollBar();
    for (int value = scroll->maximum(); value > 0; value -= 80) {
        scroll->setValue(value);
        pause(4);
    }
    scroll->setValue(0);
    return grid;
}

double photosReadyOnce(platform::NavigationController* navigation, platform::PhoneWindow* window) {
    platform::PhotoLibrary::defaultLibrary()->clearCache();
    auto* screen = new FeedbackViewController;
    navigation->pushViewController(screen, false);
    XPKAssetViewController* grid = scrolledGrid(screen, window);
    XPKAssetViewCell* top = grid ? grid->visibleCells().value(0) : nullptr;
    if (!top || top->tiles().size() < 2)
        return -1;
    top->tiles().at(0)->touchSelect(true);
    top->tiles().at(1)->touchSelect(true);

    QElapsedTimer timer;
    timer.start();
    grid->selectCountButton()->click();
    if (!waitFor([&] { return !screen->isPreparingPhotos() && screen->imageArray().size() == 2; }))
        return -1;
    const double ms = timer.nsecsElapsed() / 1e6;
    navigation->popViewController(false);
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    auto app = std::make_unique<QApplication>(argc, argv);
    auto window = std::make_unique<platform::PhoneWindow>();
    auto* navigation = new platform::NavigationController(new platform::ViewController);
    window->setRootViewController(navigation);
    window->show();

    std::vector<double> runs;
    {
        test::PhotoFolder folder;
        for (int i = 0; i < kPhotos; ++i)
            folder.addPhoto(QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0')), {1600, 1200},
                            QColor::fromHsv((i * 7) % 360, 180, 220), i);
        for (int i = 0; i < kRuns; ++i) {
            const double ms = openOnce(navigation, window.get());
            if (ms < 0) {
                std::fprintf(stderr, "bench_picker: the picker did not show its thumbnails\n");
                return 1;
            }
            runs.push_back(ms);
        }
    }

    test::PhotoFolder large;
    large.addLargePhotos(QStringLiteral("IMG_"), kLargePhotos, {3000, 2250});
    std::vector<double> ready;
    for (int i = 0; i < kLargeRuns; ++i) {
        const double ms = photosReadyOnce(navigation, window.get());
        if (ms < 0) {
            std::fprintf(stderr, "bench_picker: the chosen photos were not prepared\n");
            return 1;
        }
        ready.push_back(ms);
    }

    platform::PhotoLibrary::defaultLibrary()->clearCache();
    auto* screen = new FeedbackViewController;
    navigation->pushViewController(screen, false);
    if (!scrolledGrid(screen, window.get())) {
        std::fprintf(stderr, "bench_picker: the picker did not show\n");
        return 1;
    }
    QElapsedTimer quit;
    QTimer::singleShot(0, app.get(), [&quit] {
        quit.start();
        QCoreApplication::quit();
    });
    app->exec();
    window.reset();
    app.reset();
    const double quitMs = quit.nsecsElapsed() / 1e6;

    std::sort(runs.begin(), runs.end());
    std::sort(ready.begin(), ready.end());
    std::printf("picker_open_ms %.1f ms\n", runs[runs.size() / 2]);
    std::printf("feedback_photos_ready_ms %.1f ms\n", ready[ready.size() / 2]);
    std::printf("picker_quit_ms %.1f ms\n", quitMs);
    return 0;
}
