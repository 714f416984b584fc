/*
 * Sorts an incoming page address into the web container, the desktop browser or refusal, judging
 * the address after strict parsing exactly as the container would load it.
 */
#include "IncomingLink.h"

#include "platform/core/AppConfig.h"
#include "web/WebViewController.h"

namespace vexlo {

QUrl IncomingLink::decoded(const QString& pageUrl) {
    // Judged as the container will load it.
    return QUrl(WebViewController::pageAddress(pageUrl), QUrl::StrictMode);
}

IncomingLink::Route IncomingLink::route(const QString& pageUrl) {
    const QUrl url = decoded(pageUrl);
    if (!url.isValid() || url.host().isEmpty())
        return Route::Refused;
    const QString scheme = url.scheme().toLower();
    // An address that carries credentials is kept out of the container even on an own https host,
    // and then reaches the browser through the next test.
    if (scheme == u"https" && url.userInfo().isEmpty() && platform::AppConfig::isOwnHost(url.host()))
        return Route::Container;
    if (scheme == u"http" || scheme == u"https")
        return Route::Browser;
    return Route::Refused;
}

} // namespace vexlo
