// login_ms: from the click on "登录" to the end of the post-login sequence (ticket stored, login
// checked with the app API, login screen closed), against the sandbox over HTTPS; median of runs.
#include "account/LoginSequence.h"
#include "account/LoginViewController.h"
#include "base/uikit/ShowTipManager.h"
#include "platform/core/SecureStore.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "support/SandboxProcess.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace vexlo;

int main(int argc, char** argv) {
    test::isolateEnvironment();
    // Always offscreen, even when QT_QPA_PLATFORM is already set.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // An in-memory secure store, so the tickets stored on each run stay inside this process.
    platform::SecureStore::useMemoryBackend();
    test::SandboxProcess sandbox;
    if (!sandbox.start())
        return 1;
    const QString phone = QStringLiteral("13900000009");
    const QString password = QStringLiteral("bench1234");
    // The sandbox has to issue a ticket for this phone and password before any timing; an empty
    // result ends the benchmark with 1.
    if (sandbox.makeTicket(phone, password).isEmpty())
        return 1;
    ShowTipManager::installRequestHooks();

    platform::PhoneWindow window;
    auto* root = new platform::ViewController;
    window.setRootViewController(root);
    window.show();

    // VEXLO_BENCH_RUNS is used only when it is a positive integer; unset, zero, negative or
    // non-numeric values give 9 runs.
    const int runs =
        qEnvironmentVariableIntValue("VEXLO_BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("VEXLO_BENCH_RUNS") : 9;
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        auto* login = new LoginViewController;
        // Each run presents a new login screen, which the post-login sequence closes, so the root
        // can present again on the next run.
        root->presentViewController(new platform::NavigationController(login), false);
        QTest::keyClicks(login->userNameLabel, phone);
        QTest::keyClicks(login->passwordLabel, password);
        QEventLoop loop;
        QObject::connect(LoginSequence::instance(), &LoginSequence::loginFinished, &loop, &QEventLoop::quit);
        // exec returns 0 when loginFinished quits the loop and 1 when this 30 s timer fires first;
        // the timer has loop as its context, so it goes with the loop.
        QTimer::singleShot(30000, &loop, [&loop] { loop.exit(1); });
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(login->loginButton, Qt::LeftButton);
        if (loop.exec() != 0) {
            std::fprintf(stderr, "bench_login: the login did not finish\n");
            return 1;
        }
        times << clock.nsecsElapsed() / 1e6;
        // Runs posted events, such as deferred deletions from the closed login screen, before the
        // next run.
        QCoreApplication::sendPostedEvents();
    }
    std::sort(times.begin(), times.end());
    // With the default 9 runs the median is index 4 of the sorted list; with an even count this
    // picks the upper of the two middle values.
    std::printf("login_ms %.1f ms\n", times.at(times.size() / 2));
    // The root is released and posted events are run while the application still exists.
    window.setRootViewController(nullptr);
    QCoreApplication::sendPostedEvents();
    return 0;
}
