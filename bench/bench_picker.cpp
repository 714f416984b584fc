// picker_open_ms: from the sheet's "从手机相册获取" to the first album's thumbnails drawn, with 500
// photos in a private Pictures folder (median of cold runs: a new feedback screen and no cached
// thumbnails each time).
#include "feedback/FeedbackViewController.h"
#include "feedback/MessagePhotoView.h"
#include "feedback/XPKAssetGroupViewCell.h"
#include "feedback/XPKAssetGroupViewController.h"
#include "feedback/XPKAssetPickerController.h"
#include "feedback/XPKAssetViewController.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/PhotoLibrary.h"
#include "support/PhotoFolder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vexlo;

namespace {

constexpr int kPhotos = 500;
constexpr int kRuns = 7;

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

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    test::PhotoFolder folder;
    for (int i = 0; i < kPhotos; ++i)
        folder.addPhoto(QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0')), {1600, 1200},
                        QColor::fromHsv((i * 7) % 360, 180, 220), i);

    platform::PhoneWindow window;
    auto* navigation = new platform::NavigationController(new platform::ViewController);
    window.setRootViewController(navigation);
    window.show();

    std::vector<double> runs;
    for (int i = 0; i < kRuns; ++i) {
        const double ms = openOnce(navigation, &window);
        if (ms < 0) {
            std::fprintf(stderr, "bench_picker: the picker did not show its thumbnails\n");
            return 1;
        }
        runs.push_back(ms);
    }
    std::sort(runs.begin(), runs.end());
    std::printf("picker_open_ms %.1f ms\n", runs[runs.size() / 2]);
    return 0;
}
