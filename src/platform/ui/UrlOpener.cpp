#include "UrlOpener.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QProcess>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcOpener, "vexlo.platform")

namespace vexlo::platform {
namespace {

std::function<bool(const QUrl&)> g_handler;

const QString kOpener = QStringLiteral("xdg-open");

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
    // QDesktopServices counts a started xdg-open as success, even when it then finds no handler for
    // the scheme (exit status 3 or 4): the opener is run here so that its end decides.
    const QString program = QStandardPaths::findExecutable(kOpener);
    if (program.isEmpty()) {
        qCWarning(lcOpener) << "no" << kOpener << "on this desktop";
        report(std::move(done), false);
        return;
    }
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(program);
    // One argument, no shell; the scheme check above keeps it from reading as an option.
    process->setArguments({QString::fromUtf8(url.toEncoded())});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    auto shared = std::make_shared<Done>(std::move(done));
    const QString scheme = url.scheme();
    QObject::connect(process, &QProcess::finished, process,
                     [process, shared, scheme](int exitCode, QProcess::ExitStatus status) {
                         const bool opened = status == QProcess::NormalExit && exitCode == 0;
                         if (!opened)
                             qCWarning(lcOpener) << "nothing on this desktop opened the" << scheme << "address";
                         process->deleteLater();
                         if (*shared)
                             (*shared)(opened);
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, shared](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        qCWarning(lcOpener) << "the opener did not start";
        process->deleteLater();
        if (*shared)
            (*shared)(false);
    });
    process->start();
}

void UrlOpener::setHandlerForTests(std::function<bool(const QUrl&)> handler) {
    g_handler = std::move(handler);
}

} // namespace vexlo::platform
