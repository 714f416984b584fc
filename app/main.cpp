/*
 * Starts the app from the command line. Options are parsed before any Qt application exists, so
 * the process can first claim the single-instance channel. When another instance already holds
 * that channel, a small QCoreApplication process hands it the link, push payload, page or a plain
 * activation, then exits. Otherwise it builds the QApplication, the AppDelegate and quit-signal
 * handling, and wires the delegate's signals to a once-only contentReady step that drives
 * screenshots, quit-when-ready runs and benchmark marks. It then listens for later processes'
 * messages, launches the delegate and opens any requested link or page. After the event loop ends,
 * the channel goes first and the delegate second, and posted events are then flushed while the
 * application still exists.
 */
#include "home/ManageMoneyViewController.h"
#include "platform/core/QuitSignals.h"
#include "platform/core/SecureStore.h"
#include "platform/core/SingleInstance.h"
#include "platform/ui/Lifecycle.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/web/WebView.h"
#include "shell/AppDelegate.h"
#include "shell/IncomingLink.h"
#include "shell/TKTabBarController.h"
#include "web/WebViewController.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <cstdio>
#include <optional>
#include <utility>

using namespace vexlo;

namespace {

// Resident memory in kB from /proc/self/status, or -1 where there is none.
long long residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // Reads the whole file and scans it line by line; only the first line starting with VmRSS
    // counts.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            bool ok = false;
            // After the six-character label and trimming, the first space-separated token is the
            // number: "   12345 kB" trims to "12345 kB", whose first token gives 12345; a token
            // that is not a number gives -1.
            const long long kb = line.mid(6).trimmed().split(' ').value(0).toLongLong(&ok);
            return ok ? kb : -1;
        }
    }
    // A status file with no VmRSS line also gives -1.
    return -1;
}

// Start-up marks for scripts/bench: "mark <name> <ms since the epoch> rss_kb <resident kB>", on stdout.
void mark(const char* name) {
    // Both numbers are printed with %lld, so the epoch time is cast to long long to match; a -1
    // from residentKb is printed as it is.
    std::printf("mark %s %lld rss_kb %lld\n", name, static_cast<long long>(QDateTime::currentMSecsSinceEpoch()),
                residentKb());
    // Flushed at once, so a script reading through a pipe sees each mark when it happens, not when
    // the buffer fills or the process ends.
    std::fflush(stdout);
}

// "mark first_paint" as the first widget of the app starts to paint (the launch screen).
class FirstPaintMark : public QObject {
protected:
    // Installed on the application object, so it sees paint events for every object; returning
    // false lets each event go on unchanged.
    bool eventFilter(QObject*, QEvent* event) override {
        // m_marked keeps this to a single mark for as long as the filter stays installed.
        if (event->type() == QEvent::Paint && !m_marked) {
            m_marked = true;
            mark("first_paint");
        }
        return false;
    }

private:
    bool m_marked = false;
};

// The first controller on the navigation stack of tab index. It is null when there is no tab bar,
// when the index is at or past the tab count, when the tab is not a NavigationController, or when
// its stack is empty.
platform::ViewController* tabRoot(int index) {
    auto* tabBar = TKTabBarController::current();
    if (!tabBar || index >= tabBar->viewControllers().size())
        return nullptr;
    auto* navigation = qobject_cast<platform::NavigationController*>(tabBar->viewControllers().at(index));
    return navigation && !navigation->viewControllers().isEmpty() ? navigation->viewControllers().first() : nullptr;
}

// A --push-payload text: a JSON object within the channel's size, else nothing.
std::optional<QJsonObject> pushPayload(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    // The bound is on UTF-8 bytes, not characters: 100 Chinese characters count as 300 bytes here.
    if (bytes.size() > platform::SingleInstance::kMaxMessageBytes)
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    // Invalid JSON, a JSON array or any other non-object all give nullopt, as does text over the
    // byte limit.
    if (!doc.isObject())
        return std::nullopt;
    return doc.object();
}

// Hands this process's link or payload to the running vexlo and exits: 0 once delivered.
int handOver(int argc, char** argv, platform::SingleInstance::Kind kind, const QString& text) {
    // Only a QCoreApplication, with no widgets or web engine, since this process only sends one
    // message and waits for its answer.
    QCoreApplication app(argc, argv);
    platform::SingleInstance channel;
    // The exit code comes from the channel's answer: 0 when delivered, 1 otherwise, with the 1
    // explained on stderr.
    QObject::connect(&channel, &platform::SingleInstance::handOverFinished, &app, [](bool delivered) {
        if (!delivered)
            std::fprintf(stderr, "vexlo is running but did not take the message\n");
        QCoreApplication::exit(delivered ? 0 : 1);
    });
    channel.handOver(kind, text);
    // Returns the code the handler above passes to QCoreApplication::exit.
    return app.exec();
}

// Maps --tab to an index: "account" or "1" gives 1, "help" or "2" gives 2, and anything else,
// including "home", an empty value or "5", gives 0.
int tabIndex(const QString& name) {
    if (name == u"account" || name == u"1")
        return 1;
    if (name == u"help" || name == u"2")
        return 2;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCommandLineParser parser;
    const QCommandLineOption help = parser.addHelpOption();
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
        QStringLiteral("Open a page on the home tab, under the rules of a link's page; ready once it has loaded."),
        QStringLiteral("url"));
    QCommandLineOption pushPayloadOption(QStringLiteral("push-payload"),
                                         QStringLiteral("Deliver a push payload (a JSON object with a \"url\")."),
                                         QStringLiteral("json"));
    QCommandLineOption engineAtTap(QStringLiteral("engine-at-tap"),
                                   QStringLiteral("Benchmarks: start the web engine as the first web view is made, "
                                                  "before the window shows the tap's answer."));
    // Every option has to be registered before the parse below; --settle reads as "1500" when it
    // is not given.
    parser.addOptions({screenshot, tab, settle, marks, quitWhenReady, openUrl, pushPayloadOption, engineAtTap});
    parser.addPositionalArgument(QStringLiteral("link"), QStringLiteral("A vexlo:// link to open."),
                                 QStringLiteral("[link]"));

    // Read before any application object exists, so that a second process stays small.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // parse only records errors and does not act on --help, so the process can decide to hand over
    // first; process(app) later does the full handling in the serving process.
    parser.parse(arguments);
    // Only the first positional argument is used; value(0) is empty when there is none.
    const QString link = parser.positionalArguments().value(0);
    // Finer marks, for reading where a launch's time goes: the process's own start (libraries
    // loaded), the application object made, and the delegate's launch work.
    if (parser.isSet(marks))
        mark("main");

    // One-shot runs (pictures, benchmarks) neither serve nor hand over.
    const bool oneShot = parser.isSet(screenshot) || parser.isSet(quitWhenReady);
    // Screenshot, quit-when-ready and --help runs skip the claim, so they never hand over and
    // never listen; Unavailable also means no channel is made further down.
    const platform::SingleInstance::Claim claim = oneShot || parser.isSet(help)
                                                      ? platform::SingleInstance::Claim::Unavailable
                                                      : platform::SingleInstance::claim();
    // Another process holds the claim. Exactly one message is sent, chosen in this order: link,
    // push payload, page, then plain activation. So a link wins when --push-payload is also given.
    if (claim == platform::SingleInstance::Claim::Another) {
        using Kind = platform::SingleInstance::Kind;
        if (!link.isEmpty())
            return handOver(argc, argv, Kind::Url, link);
        if (parser.isSet(pushPayloadOption))
            return handOver(argc, argv, Kind::Push, parser.value(pushPayloadOption));
        if (parser.isSet(openUrl))
            return handOver(argc, argv, Kind::Page, parser.value(openUrl));
        return handOver(argc, argv, Kind::Activate, QString());
    }

    // The offscreen platform has no GPU; the web engine draws in software there.
    if (qEnvironmentVariable("QT_QPA_PLATFORM") == u"offscreen") {
        // Appends --disable-gpu only when it is missing and keeps any flags already set; trimmed
        // drops the leading space when the variable was empty.
        const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        if (!flags.contains("--disable-gpu"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --disable-gpu").trimmed());
    }
    platform::WebView::prepareBeforeApplication();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("vexlo"));
    QCoreApplication::setApplicationName(QStringLiteral("vexlo"));
    // process reparses the same arguments against the real application; it handles --help and ends
    // the process on errors such as an unknown option.
    parser.process(app);
    const bool printMarks = parser.isSet(marks);
    if (printMarks)
        mark("application");
    platform::WebView::setEngineStartsAtOnce(parser.isSet(engineAtTap));
    const bool opensPage = parser.isSet(openUrl);
    // --open-url always starts on tab 0 and ignores --tab.
    const int startTab = opensPage ? 0 : tabIndex(parser.value(tab));
    // A refused address ends the run with status 2 before any delegate or window exists.
    if (opensPage && IncomingLink::route(parser.value(openUrl)) == IncomingLink::Route::Refused) {
        std::fprintf(stderr, "not a web address: %s\n", qPrintable(parser.value(openUrl)));
        return 2;
    }

    QVariantMap launchOptions;
    if (parser.isSet(pushPayloadOption)) {
        // An invalid payload is reported on stderr but is not fatal: the launch goes on without
        // the remote-notification launch option.
        if (const std::optional<QJsonObject> payload = pushPayload(parser.value(pushPayloadOption)))
            launchOptions.insert(AppDelegate::kLaunchOptionsRemoteNotificationKey, payload->toVariantMap());
        else
            std::fprintf(stderr, "push payload ignored: not a JSON object of at most %lld bytes\n",
                         static_cast<long long>(platform::SingleInstance::kMaxMessageBytes));
    }

    // Held in a unique_ptr so it can be reset after exec, in the order set at the end of main.
    auto delegate = std::make_unique<AppDelegate>();
    AppDelegate::quitWhenLastWindowClosed();
    // Ctrl+C and `kill` close the window as a person does; the quit waits for the keyring's answers
    // to writes on their way, also when no window was open to close.
    platform::QuitSignals quitSignals;
    QObject::connect(&quitSignals, &platform::QuitSignals::received, &app, [&app] {
        QApplication::closeAllWindows();
        // app is the context of the callback, and pendingWrites is read after the callback is
        // registered, so the message counts the writes this quit waits for.
        platform::SecureStore::whenWritten([] { QCoreApplication::quit(); }, &app);
        // The terminal that sent Ctrl+C says why the app is still there.
        if (const int pending = platform::SecureStore::pendingWrites())
            std::fprintf(stderr, "quitting once the keyring has answered %d pending write(s)\n", pending);
    });
    // ready makes contentReady act once: the first signal to arrive decides (home shown, page
    // loaded or closed, tab page loaded, or the 30 s timeout), and later calls return at once.
    bool ready = false;
    // Captures by reference; every local it uses is declared above it and outlives exec, and each
    // connection that calls it has app as its context.
    auto contentReady = [&](const char* name) {
        if (ready)
            return;
        ready = true;
        if (printMarks)
            mark(name);
        if (parser.isSet(screenshot)) {
            // --settle goes through toInt, so a value that is not a number gives 0 and the grab
            // runs on the next loop pass.
            QTimer::singleShot(parser.value(settle).toInt(), &app, [&] {
                // Grabs the delegate's window as it is rendered and saves it as a PNG to the
                // --screenshot path; exits with 0 when saved, 1 otherwise.
                const bool saved = delegate->window()->grab().save(parser.value(screenshot), "PNG");
                std::fprintf(stderr, saved ? "screenshot saved: %s\n" : "screenshot failed: %s\n",
                             qPrintable(parser.value(screenshot)));
                QCoreApplication::exit(saved ? 0 : 1);
            });
        } else if (parser.isSet(quitWhenReady)) {
            // A zero-delay timer, so the exit comes after the signal that made the content ready
            // has finished its other handlers.
            QTimer::singleShot(0, &app, [] { QCoreApplication::exit(0); });
        }
    };

    // Every incoming page is marked, but only an --open-url run waits on it: the page finishing
    // its load, or its object being destroyed, counts as ready.
    QObject::connect(delegate.get(), &AppDelegate::incomingPageOpened, &app, [&](WebViewController* page) {
        if (printMarks)
            mark("page_opened");
        if (opensPage) {
            QObject::connect(page->webView(), &platform::WebView::loadFinished, &app,
                             [&] { contentReady("web_page_ready"); });
            // A site path that selects a tab closes its own container instead of loading.
            QObject::connect(page, &QObject::destroyed, &app, [&] { contentReady("web_page_closed"); });
        }
    });
    // Installed only with --marks, and removed once the tab bar becomes root.
    FirstPaintMark firstPaint;
    if (printMarks)
        app.installEventFilter(&firstPaint);
    // Limits web_tab_loaded to the first load of any web tab, across all tab switches.
    bool webTabLoaded = false;
    QObject::connect(delegate.get(), &AppDelegate::tabBarBecameRoot, &app, [&] {
        if (printMarks) {
            app.removeEventFilter(&firstPaint);
            mark("tabbar");
            // The first page a web tab shows, however the tab was reached (a benchmark taps it).
            QObject::connect(TKTabBarController::current(), &platform::TabBarController::selectedIndexChanged, &app,
                             [&](int index) {
                                 // Only tabs whose root is a WebViewController with a web view
                                 // take part; once one has loaded, later selections connect
                                 // nothing.
                                 auto* page = qobject_cast<WebViewController*>(tabRoot(index));
                                 if (!page || !page->webView() || webTabLoaded)
                                     return;
                                 QObject::connect(page->webView(), &platform::WebView::loadFinished, &app, [&] {
                                     // std::exchange sets the flag and returns its old value. If a
                                     // tab is selected twice before loading, it gets two
                                     // loadFinished connections, and only the first call marks.
                                     if (!std::exchange(webTabLoaded, true))
                                         mark("web_tab_loaded");
                                 });
                             });
        }
        // --open-url runs take their ready signal from the incoming page, not from a tab.
        if (opensPage)
            return;
        // Only a non-zero start tab changes the selection, and it does so before tabRoot runs, so
        // the root looked up is the one on the tab shown.
        if (startTab != 0)
            TKTabBarController::current()->setSelectedIndex(startTab);
        platform::ViewController* root = tabRoot(startTab);
        // The ready signal depends on the root's type: pageShown for the home controller,
        // loadFinished for a web page. Any other root never makes content ready, so a screenshot
        // then waits for the 30 s timeout.
        if (auto* home = qobject_cast<ManageMoneyViewController*>(root)) {
            QObject::connect(home, &ManageMoneyViewController::pageShown, &app, [&] { contentReady("home_ready"); });
        } else if (auto* page = qobject_cast<WebViewController*>(root)) {
            QObject::connect(page->webView(), &platform::WebView::loadFinished, &app,
                             [&] { contentReady("tab_page_ready"); });
        }
    });

    // Messages of later vexlo processes.
    std::unique_ptr<platform::SingleInstance> channel;
    // Only the process that won the claim listens; one-shot and --help runs have no channel.
    if (claim == platform::SingleInstance::Claim::Running) {
        channel = std::make_unique<platform::SingleInstance>();
        QObject::connect(channel.get(), &platform::SingleInstance::messageReceived, &app,
                         [&](platform::SingleInstance::Kind kind, const QString& text) {
                             using Kind = platform::SingleInstance::Kind;
                             if (printMarks)
                                 mark("handed_over");
                             switch (kind) {
                             case Kind::Url:
                                 delegate->openURL(text);
                                 break;
                             case Kind::Push:
                                 // The sending process passes the raw --push-payload text, so it
                                 // is checked here; a payload that fails the check is dropped
                                 // without a message.
                                 if (const std::optional<QJsonObject> payload = pushPayload(text))
                                     delegate->didReceiveRemoteNotification(*payload);
                                 break;
                             case Kind::Page:
                                 delegate->openPageUrl(text);
                                 break;
                             case Kind::Activate:
                                 delegate->activate();
                                 break;
                             }
                         });
        // The handler is connected before listen, so it is in place for the first message.
        channel->listen();
    }

    if (printMarks)
        mark("launching");
    // The launch options hold only a valid push payload, if any; a link or page is opened after
    // this call returns, below.
    delegate->didFinishLaunchingWithOptions(launchOptions);
    if (printMarks) {
        mark("launched");
        // Journeys on a real display see when the app took itself for away and back; after the
        // delegate's own handling (the time stamp, any relock).
        platform::Lifecycle::observe(platform::Lifecycle::Event::DidEnterBackground, &app, [] { mark("background"); });
        platform::Lifecycle::observe(platform::Lifecycle::Event::WillEnterForeground, &app, [] { mark("foreground"); });
    }
    // A link and --open-url can both act in the same run; the link is opened first.
    if (!link.isEmpty())
        delegate->openURL(link);
    if (opensPage)
        delegate->openPageUrl(parser.value(openUrl));

    // The 30000 ms fallback only acts when nothing else has made content ready. It then starts the
    // settle wait and the grab like any other ready signal.
    if (parser.isSet(screenshot)) {
        // Whatever happens to the network, a picture comes out.
        QTimer::singleShot(30000, &app, [&] { contentReady("timeout"); });
    }
    const int status = app.exec();
    // The channel goes first, so no message from another process reaches a delegate being
    // destroyed.
    channel.reset();
    // The window lets its controllers go through the main queue: run that while the application and
    // its services still exist.
    delegate.reset();
    // Runs the deferred deletions and other events posted by the delegate's teardown, while app
    // still exists.
    QCoreApplication::sendPostedEvents();
    return status;
}
