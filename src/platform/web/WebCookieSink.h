#pragma once

#include "platform/core/CookieStore.h"

#include <QPointer>

class QWebEngineCookieStore;

namespace vexlo::platform {

// The web engine's side of the shared cookie store: the default profile's cookie store.
class WebCookieSink final : public CookieStore::WebSink {
public:
    explicit WebCookieSink(QWebEngineCookieStore* store);

    // Connects the default profile's store to CookieStore once the first web view has started the
    // engine (at once when it has); never starts the engine itself. Once, after the application
    // object exists.
    static void install();
    static bool isInstalled();

    void setCookie(const QNetworkCookie& cookie) override;
    void deleteCookie(const QNetworkCookie& cookie) override;
    void deleteAllCookies() override;

private:
    QPointer<QWebEngineCookieStore> m_store;
};

} // namespace vexlo::platform
