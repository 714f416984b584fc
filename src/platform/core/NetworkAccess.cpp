#include "NetworkAccess.h"

#include "AppConfig.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QSslCertificate>

Q_LOGGING_CATEGORY(lcNet, "vexlo.net")

namespace vexlo::platform {

QSslConfiguration NetworkAccess::sslConfiguration() {
    // Read once: the extra CA is set before the first request and never changes in a run.
    static const QSslConfiguration config = makeSslConfiguration();
    return config;
}

QNetworkRequest NetworkAccess::newRequest(const QUrl& url) {
    QNetworkRequest request(url);
    request.setSslConfiguration(sslConfiguration());
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    return request;
}

QSslConfiguration NetworkAccess::makeSslConfiguration() {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    const QString extra = AppConfig::extraCaFile();
    if (!extra.isEmpty()) {
        const auto certs = QSslCertificate::fromPath(extra, QSsl::Pem);
        if (certs.isEmpty())
            qCWarning(lcNet) << "extra CA file holds no certificate:" << extra;
        config.addCaCertificates(certs);
    }
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return config;
}

QNetworkAccessManager* NetworkAccess::manager() {
    static QNetworkAccessManager* manager = [] {
        auto* m = new QNetworkAccessManager(QCoreApplication::instance());
        m->setCookieJar(new NetworkCookieJar);
        m->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        // Requests made before the first one set their configuration explicitly; the default
        // configuration is the same, so connections Qt reuses were verified the same way.
        QSslConfiguration::setDefaultConfiguration(sslConfiguration());
        // Kept-alive TLS connections would otherwise close after the application object is gone,
        // where the TLS backend can no longer tie itself to it (a warning at every exit).
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, m,
                         [m] { m->clearConnectionCache(); });
        return m;
    }();
    return manager;
}

NetworkCookieJar* NetworkAccess::cookieJar() {
    return static_cast<NetworkCookieJar*>(manager()->cookieJar());
}

} // namespace vexlo::platform
