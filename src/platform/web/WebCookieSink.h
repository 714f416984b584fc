#pragma once

#include "platform/core/CookieStore.h"

#include <QPointer>

class QWebEngineCookieStore;

namespace vexlo::platform {

// The web engine's side of the shared cookie store: the default profile's cookie store.
class WebCookieSink final : public CookieStore::WebSink {
public:
    explicit WebCookieSink(QWebEngineCookieStore* store);

    // Connects the default profile's store to CookieStore; once, after the application object exists.
    static void install();

    void setCookie(const QNetworkCookie& cookie) override;
    void deleteCookie(const QNetworkCookie& cookie) override;
    void deleteAllCookies() override;

private:
    QPointer<QWebEngineCookieStore> m_store;
};

} // namespace vexlo::platform
