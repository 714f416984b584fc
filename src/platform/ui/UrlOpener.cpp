#include "UrlOpener.h"

#include "SchemeHandler.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QProcess>

Q_LOGGING_CATEGORY(lcOpener, "vexlo.platform")

namespace vexlo::platform {
namespace {

std::function<bool(const QUrl&)> g_handler;

void report(UrlOpener::Done done, bool opened) {
    if (!done)
        return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [done = std::move(done), opened] { done(opened); }, Qt::QueuedConnection);
}

} // namespace

bool UrlOpener::canOpen(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https" || scheme == u"tel");
}

void UrlOpener::open(const QUrl& url, Done done) {
    if (!canOpen(url)) {
        qCWarning(lcOpener) << "refused to open an address of scheme" << url.scheme();
        report(std::move(done), false);
        return;
    }
    if (g_handler) {
        report(std::move(done), g_handler(url));
        return;
    }
    // QDesktopServices and xdg-open would both tell only by running the opener: xdg-open ends when
    // the handler does (a browser in the foreground where no desktop environment is detected), and
    // QDesktopServices counts any started xdg-open as success. The handler is found here instead.
    const QStringList command = SchemeHandler::commandFor(url);
    if (command.isEmpty()) {
        qCWarning(lcOpener) << "nothing on this desktop opens" << url.scheme() << "addresses";
        report(std::move(done), false);
        return;
    }
    QProcess process;
    process.setProgram(command.first());
    // The address is one argument, no shell; the scheme check above keeps it from reading as an option.
    process.setArguments(command.mid(1));
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // Detached: the answer is whether the program started, never when it ends.
    const bool started = process.startDetached();
    if (!started)
        qCWarning(lcOpener) << "the handler of" << url.scheme() << "addresses did not start";
    report(std::move(done), started);
}

void UrlOpener::setHandlerForTests(std::function<bool(const QUrl&)> handler) {
    g_handler = std::move(handler);
}

} // namespace vexlo::platform
