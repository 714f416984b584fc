/*
 * Keeps the network cookie jar and an optional web-side sink in step. Every write goes to the jar
 * first and then to the sink if one is installed, while reads come from the jar alone. The sink is
 * held in a file-level pointer, and a sink installed later is first brought up to date with every
 * cookie already in the jar.
 */
#include "CookieStore.h"

#include "NetworkAccess.h"

#include <QLoggingCategory>

namespace vexlo::platform {
namespace {

Q_LOGGING_CATEGORY(lcCookies, "vexlo.store")

CookieStore::WebSink* g_sink = nullptr;

// Cookies set here without a path hold for the whole site.
QNetworkCookie normalised(const QNetworkCookie& cookie) {
    // For example, a cookie for ".example.com" with no path is stored and forwarded with the path
    // "/".
    QNetworkCookie c = cookie;
    if (c.path().isEmpty())
        c.setPath(QStringLiteral("/"));
    return c;
}

} // namespace

void CookieStore::setWebSink(WebSink* sink) {
    g_sink = sink;
    if (!g_sink)
        return;
    // Replays the jar's current contents, so the new sink starts level with the network side.
    for (const QNetworkCookie& cookie : NetworkAccess::cookieJar()->allCookies())
        g_sink->setCookie(cookie);
}

CookieStore::WebSink* CookieStore::webSink() {
    return g_sink;
}

bool CookieStore::setCookie(const QNetworkCookie& cookie) {
    // Checked before normalising; a refused cookie reaches neither the jar nor the sink.
    if (cookie.name().isEmpty() || cookie.domain().isEmpty()) {
        qCWarning(lcCookies) << "cookie without name or domain refused:" << cookie.name();
        return false;
    }
    const QNetworkCookie stored = normalised(cookie);
    NetworkAccess::cookieJar()->insertCookie(stored);
    if (g_sink)
        g_sink->setCookie(stored);
    return true;
}

void CookieStore::deleteCookie(const QNetworkCookie& given) {
    const QNetworkCookie cookie = normalised(given);
    NetworkCookieJar* jar = NetworkAccess::cookieJar();
    // The jar matches by name, domain and path; a caller's copy may differ in value or flags.
    const auto all = jar->allCookies();
    // Iterates a copy taken before any deletion, so removing from the jar does not disturb the
    // loop; every held cookie with the same identifier is removed.
    for (const QNetworkCookie& held : all) {
        if (held.hasSameIdentifier(cookie))
            jar->deleteCookie(held);
    }
    if (g_sink)
        g_sink->deleteCookie(cookie);
}

void CookieStore::deleteAllCookies() {
    // Replaces the jar's list with an empty one.
    NetworkAccess::cookieJar()->setAllCookies({});
    if (g_sink)
        g_sink->deleteAllCookies();
}

QList<QNetworkCookie> CookieStore::allCookies() {
    return NetworkAccess::cookieJar()->allCookies();
}

QList<QNetworkCookie> CookieStore::cookiesForUrl(const QUrl& url) {
    return NetworkAccess::cookieJar()->cookiesForUrl(url);
}

} // namespace vexlo::platform
