#include "UrlOpener.h"

#include <QDesktopServices>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcOpener, "vexlo.platform")

namespace vexlo::platform {
namespace {
std::function<bool(const QUrl&)> g_handler;
} // namespace

bool UrlOpener::canOpen(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https" || scheme == u"tel");
}

bool UrlOpener::open(const QUrl& url) {
    if (!canOpen(url)) {
        qCWarning(lcOpener) << "refused to open an address of scheme" << url.scheme();
        return false;
    }
    if (g_handler)
        return g_handler(url);
    const bool opened = QDesktopServices::openUrl(url);
    if (!opened)
        qCWarning(lcOpener) << "nothing on this desktop handles" << url.scheme() << "addresses";
    return opened;
}

void UrlOpener::setHandlerForTests(std::function<bool(const QUrl&)> handler) {
    g_handler = std::move(handler);
}

} // namespace vexlo::platform
