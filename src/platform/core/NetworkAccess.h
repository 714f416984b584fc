#pragma once

#include <QNetworkCookieJar>
#include <QNetworkRequest>
#include <QSslConfiguration>

class QNetworkAccessManager;

namespace vexlo::platform {

// The network cookie jar shared by every request (the phone's shared cookie store, network side).
class NetworkCookieJar : public QNetworkCookieJar {
    Q_OBJECT
public:
    using QNetworkCookieJar::allCookies;
    using QNetworkCookieJar::QNetworkCookieJar;
    using QNetworkCookieJar::setAllCookies;
};

// One network access manager for the main thread. Qt reuses a verified connection per host:port
// whatever SSL configuration a later request carries, so there is exactly one configuration: the
// system CAs plus the configured extra CA, and no certificate error is ever ignored.
class NetworkAccess {
public:
    static QNetworkAccessManager* manager();
    static NetworkCookieJar* cookieJar();
    static QSslConfiguration sslConfiguration();
    // A request as every part of the app sends it: the one SSL configuration, and HTTP/1.1 only —
    // Qt 6.4 silently resends a request whose HTTP/2-capable connection was reset, and then never
    // reports it, so a dropped connection would only end with the 100 s timeout.
    static QNetworkRequest newRequest(const QUrl& url);
    // Opens a verified TLS connection to each https origin ahead of the first request, on the network
    // thread, with the one SSL configuration; later requests to that host:port reuse it.
    static void preconnect(const QList<QUrl>& origins);
    // An exchange was aborted before its reply ended. Qt 6.4 puts such a connection back into its
    // cache, where it keeps receiving whatever the server still sends; only dropping the cache
    // closes it. That is done once no reply runs, so no exchange is cut and no TLS handshake waited
    // for; later requests open new connections.
    static void connectionAbandoned();

private:
    static QSslConfiguration makeSslConfiguration();
};

} // namespace vexlo::platform
