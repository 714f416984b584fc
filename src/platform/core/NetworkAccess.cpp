#include "NetworkAccess.h"

#include "AppConfig.h"
#include "MainQueue.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>

#include <utility>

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

namespace {
QNetworkAccessManager* g_manager = nullptr;
bool g_abandoned = false;

// Drops the connection cache once an abandoned connection waits and nothing runs any more.
void dropAbandonedWhenIdle() {
    if (!g_abandoned || !g_manager)
        return;
    const QList<QNetworkReply*> replies = g_manager->findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly);
    for (const QNetworkReply* reply : replies) {
        if (reply->isRunning())
            return; // asked again when a reply finishes
    }
    g_abandoned = false;
    qCDebug(lcNet) << "closing the connections an aborted exchange left";
    g_manager->clearConnectionCache();
}

// A TLS handshake that ends on the manager's thread reports to its reply on this thread and waits
// for the answer. Clearing the connection cache waits here for that thread to end: neither moves
// until the wait gives up after 5 s, and the thread then outlives the application object and closes
// its sockets after the TLS backend is gone (a connect warning at exit, now and then a crash). The
// replies (preconnects among them) go first: what that thread reports then waits for nobody.
void dropReplies(QNetworkAccessManager* m) {
    const QList<QNetworkReply*> replies = m->findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly);
    for (QNetworkReply* reply : replies) {
        // The application is ending: whoever asked hears nothing more.
        reply->disconnect();
        delete reply;
    }
}

void endTransfers(QNetworkAccessManager* m) {
    dropReplies(m);
    m->clearConnectionCache();
}

void destroyManager() {
    QNetworkAccessManager* m = std::exchange(g_manager, nullptr);
    if (!m)
        return;
    endTransfers(m);
    delete m; // aborts what is still in flight and closes its connections now
}
} // namespace

QNetworkAccessManager* NetworkAccess::manager() {
    if (g_manager)
        return g_manager;
    g_manager = [] {
        // Not a child of the application: children go after the application object is gone, where
        // kept-alive TLS connections and replies still in flight can no longer close cleanly (a
        // warning and leaked request state at every exit). The post routine runs while it still exists.
        auto* m = new QNetworkAccessManager;
        m->setCookieJar(new NetworkCookieJar);
        m->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        // Requests made before the first one set their configuration explicitly; the default
        // configuration is the same, so connections Qt reuses were verified the same way.
        QSslConfiguration::setDefaultConfiguration(sslConfiguration());
        // Kept-alive TLS connections would otherwise close after the application object is gone,
        // where the TLS backend can no longer tie itself to it (a warning at every exit).
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, m, [m] { endTransfers(m); });
        // Later, not inside the reply's own report.
        QObject::connect(m, &QNetworkAccessManager::finished, m, [] { MainQueue::post(dropAbandonedWhenIdle); });
        qAddPostRoutine(destroyManager);
        return m;
    }();
    return g_manager;
}

void NetworkAccess::preconnect(const QList<QUrl>& origins) {
    QSslConfiguration config = sslConfiguration();
    // Requests go out HTTP/1.1 only; a connection opened for HTTP/2 would not be theirs.
    QList<QByteArray> protocols = config.allowedNextProtocols();
    if (protocols.removeAll(QSslConfiguration::ALPNProtocolHTTP2) > 0)
        config.setAllowedNextProtocols(protocols);
    for (const QUrl& origin : origins) {
        if (origin.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 || origin.host().isEmpty())
            continue;
        manager()->connectToHostEncrypted(origin.host(), quint16(origin.port(443)), config);
    }
}

void NetworkAccess::connectionAbandoned() {
    g_abandoned = true;
    // After the aborted reply has gone from the running ones.
    MainQueue::post(dropAbandonedWhenIdle);
}

NetworkCookieJar* NetworkAccess::cookieJar() {
    return static_cast<NetworkCookieJar*>(manager()->cookieJar());
}

} // namespace vexlo::platform
