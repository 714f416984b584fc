#pragma once

#include <QList>
#include <QNetworkCookie>
#include <QUrl>

namespace vexlo::platform {

// The shared cookie store: one facade over the network cookie jar (NetworkAccess::cookieJar()) and
// the web engine's cookie store, so a cookie set or cleared here holds for requests and pages alike.
// The core layer cannot reach the web engine; the application installs its side as a WebSink at
// start (platform/web/WebCookieSink). Main thread only.
class CookieStore {
public:
    // The web engine's side. Its operations may complete later.
    class WebSink {
    public:
        virtual ~WebSink() = default;
        virtual void setCookie(const QNetworkCookie& cookie) = 0;
        virtual void deleteCookie(const QNetworkCookie& cookie) = 0;
        virtual void deleteAllCookies() = 0;
    };

    // Not owned; nullptr removes it. A newly installed sink first gets every cookie already held.
    static void setWebSink(WebSink* sink);
    static WebSink* webSink();

    // A cookie with a domain ("…" or ".…") applies to that domain and below; one without applies to
    // nothing and is refused.
    static bool setCookie(const QNetworkCookie& cookie);
    // Removes the cookie with the same name, domain and path.
    static void deleteCookie(const QNetworkCookie& cookie);
    static void deleteAllCookies();

    // The network side's view.
    static QList<QNetworkCookie> allCookies();
    static QList<QNetworkCookie> cookiesForUrl(const QUrl& url);
};

} // namespace vexlo::platform
