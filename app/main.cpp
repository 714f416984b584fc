#include "home/ManageMoneyViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/web/WebView.h"
#include "shell/AppDelegate.h"
#include "shell/TKTabBarController.h"
#include "web/WebViewController.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QFile>
#include <QTimer>

#include <cstdio>

using namespace vexlo;

namespace {

// Resident memory in kB from /proc/self/status, or -1 where there is none.
long long residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            bool ok = false;
            const long long kb = line.mid(6).trimmed().split(' ').value(0).toLongLong(&ok);
            return ok ? kb : -1;
        }
    }
    return -1;
}

// Start-up marks for scripts/bench: "mark <name> <ms since the epoch> rss_kb <resident kB>", on stdout.
void mark(const char* name) {
    std::printf("mark %s %lld rss_kb %lld\n", name, static_cast<long long>(QDateTime::currentMSecsSinceEpoch()),
                residentKb());
    std::fflush(stdout);
}

platform::ViewController* tabRoot(int index) {
    auto* tabBar = TKTabBarController::current();
    if (!tabBar || index >= tabBar->viewControllers().size())
        return nullptr;
    auto* navigation = qobject_cast<platform::NavigationController*>(tabBar->viewControllers().at(index));
    return navigation && !navigation->viewControllers().isEmpty() ? navigation->viewControllers().first() : nullptr;
}

int tabIndex(const QString& name) {
    if (name == u"account" || name == u"1")
        return 1;
    if (name == u"help" || name == u"2")
        return 2;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // The offscreen platform has no GPU; the web engine draws in software there.
    if (qEnvironmentVariable("QT_QPA_PLATFORM") == u"offscreen" &&
        qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    platform::WebView::prepareBeforeApplication();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("vexlo"));
    QCoreApplication::setApplicationName(QStringLiteral("vexlo"));

    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption screenshot(QStringLiteral("screenshot"), QStringLiteral("Save a PNG of the window and exit."),
                                  QStringLiteral("file"));
    QCommandLineOption tab(QStringLiteral("tab"), QStringLiteral("Start on a tab: home, account or help."),
                           QStringLiteral("name"));
    QCommandLineOption settle(QStringLiteral("settle"), QStringLiteral("Milliseconds to wait before the screenshot."),
                              QStringLiteral("ms"), QStringLiteral("1500"));
    QCommandLineOption marks(QStringLiteral("marks"), QStringLiteral("Print start-up marks for the benchmarks."));
    QCommandLineOption quitWhenReady(QStringLiteral("quit-when-ready"),
                                     QStringLiteral("Exit once the first tab shown has its content."));
    QCommandLineOption openUrl(
        QStringLiteral("open-url"),
        QStringLiteral("Open a page in a web container on the home tab; ready once it has loaded."),
        QStringLiteral("url"));
    parser.addOptions({screenshot, tab, settle, marks, quitWhenReady, openUrl});
    parser.process(app);
    const bool printMarks = parser.isSet(marks);
    const int startTab = parser.isSet(openUrl) ? 0 : tabIndex(parser.value(tab));

    auto delegate = std::make_unique<AppDelegate>();
    bool ready = false;
    auto contentReady = [&](const char* name) {
        if (ready)
            return;
        ready = true;
        if (printMarks)
            mark(name);
        if (parser.isSet(screenshot)) {
            QTimer::singleShot(parser.value(settle).toInt(), &app, [&] {
                const bool saved = delegate->window()->grab().save(parser.value(screenshot), "PNG");
                std::fprintf(stderr, saved ? "screenshot saved: %s\n" : "screenshot failed: %s\n",
                             qPrintable(parser.value(screenshot)));
                QCoreApplication::exit(saved ? 0 : 1);
            });
        } else if (parser.isSet(quitWhenReady)) {
            QTimer::singleShot(0, &app, [] { QCoreApplication::exit(0); });
        }
    };

    QObject::connect(delegate.get(), &AppDelegate::tabBarBecameRoot, &app, [&] {
        if (printMarks)
            mark("tabbar");
        if (startTab != 0)
            TKTabBarController::current()->setSelectedIndex(startTab);
        platform::ViewController* root = tabRoot(startTab);
        if (parser.isSet(openUrl)) {
            WebViewController* page = WebViewController::openWebViewWithURL(parser.value(openUrl), root);
            if (!page) {
                std::fprintf(stderr, "not a web address: %s\n", qPrintable(parser.value(openUrl)));
                QTimer::singleShot(0, &app, [] { QCoreApplication::exit(2); });
                return;
            }
            QObject::connect(page->webView(), &platform::WebView::loadFinished, &app,
                             [&] { contentReady("web_page_ready"); });
            // A site path that selects a tab closes its own container instead of loading.
            QObject::connect(page, &QObject::destroyed, &app, [&] { contentReady("web_page_closed"); });
        } else if (auto* home = qobject_cast<ManageMoneyViewController*>(root)) {
            QObject::connect(home, &ManageMoneyViewController::pageShown, &app, [&] { contentReady("home_ready"); });
        } else if (auto* page = qobject_cast<WebViewController*>(root)) {
            QObject::connect(page->webView(), &platform::WebView::loadFinished, &app,
                             [&] { contentReady("tab_page_ready"); });
        }
    });
    delegate->didFinishLaunchingWithOptions({});

    if (parser.isSet(screenshot)) {
        // Whatever happens to the network, a picture comes out.
        QTimer::singleShot(30000, &app, [&] { contentReady("timeout"); });
    }
    const int status = app.exec();
    // The window lets its controllers go through the main queue: run that while the application and
    // its services still exist.
    delegate.reset();
    QCoreApplication::sendPostedEvents();
    return status;
}
