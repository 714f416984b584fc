#pragma once

#include <QNetworkCookieJar>
#include <QSslConfiguration>

class QNetworkAccessManager;

namespace vexlo::platform {

// The network cookie jar shared by every request (the phone's shared cookie store, network side).
class NetworkCookieJar : public QNetworkCookieJar {
    Q_OBJECT
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    using QNetworkCookieJar::allCookies;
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
};

} // namespace vexlo::platform
