#include "WebCookieSink.h"

#include "WebEngineStart.h"

#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

namespace vexlo::platform {

WebCookieSink::WebCookieSink(QWebEngineCookieStore* store) : m_store(store) {}

void WebCookieSink::install() {
    static bool requested = false;
    if (requested)
        return;
    requested = true;
    // The engine is not started for this: until the first web view exists the network jar alone
    // holds the cookies, and installing the sink copies every one of them across.
    WebEngineStart::whenStarted([] {
        static WebCookieSink* sink = new WebCookieSink(QWebEngineProfile::defaultProfile()->cookieStore());
        CookieStore::setWebSink(sink);
    });
}

bool WebCookieSink::isInstalled() {
    return CookieStore::webSink() != nullptr && WebEngineStart::hasStarted();
}

// With no origin given the engine takes the cookie's site from its domain and its Secure flag, so a
// domain cookie ".example" lands on https://example and applies to every host below it.
void WebCookieSink::setCookie(const QNetworkCookie& cookie) {
    if (m_store)
        m_store->setCookie(cookie);
}

void WebCookieSink::deleteCookie(const QNetworkCookie& cookie) {
    if (m_store)
        m_store->deleteCookie(cookie);
}

void WebCookieSink::deleteAllCookies() {
    if (m_store)
        m_store->deleteAllCookies();
}

} // namespace vexlo::platform
