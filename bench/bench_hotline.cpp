// hotline_no_tel_tip_ms: from the tap on "呼叫" to the tip "本机无法拨打电话" in the window, on a desktop
// with no application for tel addresses (median of 15 taps).
// url_open_outcome_ms: from asking to open a tel address to the outcome, with a dialer that stays
// open until the measurement ends, as a browser left open does (median of 15).
#include "account/CallActivityView.h"
#include "account/PhoneCallView.h"
#include "base/uikit/TipHud.h"
#include "platform/ui/AppWindow.h"
#include "platform/ui/UrlOpener.h"
#include "support/DesktopApps.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

using namespace vexlo;

namespace {

constexpr int kRuns = 15;

// Runs the event loop until `done` holds (or 10 s pass); false on time-out.
template <class F> bool waitFor(F done) {
    QElapsedTimer limit;
    limit.start();
    while (!done()) {
        if (limit.elapsed() > 10000)
            return false;
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

double median(std::vector<double> runs) {
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QWidget window;
    window.resize(375, 667);
    platform::AppWindow::setKeyWindow(&window);
    window.show();

    std::vector<double> tips;
    {
        test::DesktopApps nothingForTel;
        for (int i = 0; i < kRuns; ++i) {
            qDeleteAll(TipHud::hudsInView(&window));
            CallActivityView* layer = CallActivityView::showCallPhoneActivityInView(&window);
            auto* card = layer ? qobject_cast<PhoneCallView*>(layer->card()) : nullptr;
            if (!card)
                return 1;
            QElapsedTimer timer;
            timer.start();
            card->callPhoneButton->click();
            if (!waitFor([&] {
                    const QList<TipHud*> huds = TipHud::hudsInView(&window);
                    return !huds.isEmpty() && huds.first()->detailsText() == PhoneCallView::kCannotCallTip;
                })) {
                std::fprintf(stderr, "bench_hotline: no tip came\n");
                return 1;
            }
            tips.push_back(timer.nsecsElapsed() / 1e6);
        }
    }

    std::vector<double> outcomes;
    {
        test::DesktopApps desktop;
        const QString dialer = desktop.addProgram(QStringLiteral("dialer"), true);
        desktop.addEntry(QStringLiteral("dialer.desktop"), {QStringLiteral("Exec=") + dialer + QStringLiteral(" %u")});
        desktop.associate(QStringLiteral("Default Applications"), QStringLiteral("x-scheme-handler/tel"),
                          QStringLiteral("dialer.desktop"));
        for (int i = 0; i < kRuns; ++i) {
            std::optional<bool> outcome;
            QElapsedTimer timer;
            timer.start();
            platform::UrlOpener::open(QUrl(QStringLiteral("tel:10086")), [&outcome](bool opened) { outcome = opened; });
            if (!waitFor([&] { return outcome.has_value(); }) || !*outcome) {
                std::fprintf(stderr, "bench_hotline: the dialer was not opened\n");
                return 1;
            }
            outcomes.push_back(timer.nsecsElapsed() / 1e6);
        }
        // The stand-ins end before their folder goes.
        desktop.release(QStringLiteral("dialer"));
        QElapsedTimer settle;
        settle.start();
        waitFor([&] { return settle.elapsed() > 300; });
    }

    std::printf("hotline_no_tel_tip_ms %.1f ms\n", median(tips));
    std::printf("url_open_outcome_ms %.1f ms\n", median(outcomes));
    return 0;
}
