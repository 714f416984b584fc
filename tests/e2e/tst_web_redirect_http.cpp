// An own https page that redirects to plain http on an own host: the ticket (the application's
// "Cookie" header and the engine's Secure "PPU" cookie) stays behind on https.
#include "base/session/UserInfoModel.h"
#include "platform/core/SecureStore.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/web/WebCookieSink.h"
#include "platform/web/WebView.h"
#include "support/SandboxProcess.h"
#include "support/TestSupport.h"
#include "web/WebViewController.h"

#include "support/WebPage.h"

#include <QApplication>
#include <QJsonArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace vexlo;

namespace {

// A plain-http site on loopback: each request the engine sent it, as raw bytes.
class PlainHttpSite : public QObject {
public:
    // Each connection's bytes are buffered until the header terminator arrives. The whole request
    // is then recorded, a fixed 200 page is sent (Content-Length 33 matches the 33-byte body), and
    // the socket is closed.
    PlainHttpSite() {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // The buffer is kept per socket because a request's headers can span several
                    // reads.
                    m_pending[socket] += socket->readAll();
                    if (!m_pending[socket].contains("\r\n\r\n"))
                        return;
                    requests.append(m_pending.take(socket));
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 33\r\n"
                                  "Connection: close\r\n\r\n<html><title>plain</title></html>");
                    socket->disconnectFromHost();
                });
                // Sockets belong to the server and are freed once the peer or our close
                // disconnects them.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    // Port 0 lets the system choose a free port; port() reports it after a successful listen().
    bool listen() { return m_server.listen(QHostAddress::Any, 0); }
    int port() const { return m_server.serverPort(); }

    // Raw requests in arrival order, read directly by the test.
    QList<QByteArray> requests;

private:
    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_pending;
};

} // namespace

class TestWebRedirectHttp : public QObject {
    Q_OBJECT
private:
    test::SandboxProcess m_sandbox;
    std::unique_ptr<platform::PhoneWindow> m_window;
    QPointer<platform::NavigationController> m_stack;
    QString m_ticket;

private slots:
    void initTestCase() {
        platform::SecureStore::useMemoryBackend();
        QVERIFY(m_sandbox.start());
        platform::WebCookieSink::install();
        m_ticket = m_sandbox.makeTicket("13800000007", "abc12345");
        QVERIFY(!m_ticket.isEmpty());
        m_window = std::make_unique<platform::PhoneWindow>();
        // A plain root controller gives openWebViewWithURL a controller to push from.
        m_stack = new platform::NavigationController(new platform::ViewController);
        m_window->setRootViewController(m_stack);
        m_window->show();
    }

    void cleanupTestCase() {
        m_window.reset();
        QCoreApplication::processEvents();
        // Deferred deletes queued while tearing down the window run before the test binary exits.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void ticketStaysOnHttps_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("host");
        QTest::newRow("302 to the own host") << 302 << "www.vexlo.localhost";
        QTest::newRow("307 to the own host") << 307 << "www.vexlo.localhost";
        // Not an own host, but the ticket cookie's domain covers it.
        QTest::newRow("307 to another host of the cookie domain") << 307 << "news.vexlo.localhost";
    }
    void ticketStaysOnHttps() {
        QFETCH(int, status);
        QFETCH(QString, host);
        m_sandbox.clearLog();
        // The ticket is set for each row.
        UserInfoModel::defaultUser()->setUserPPU(m_ticket);
        // Each row gets its own site on a fresh port.
        PlainHttpSite plain;
        QVERIFY(plain.listen());
        const QString to = QStringLiteral("http://%1:%2/plain").arg(host).arg(plain.port());
        const QString from = m_sandbox.url(
            "www.vexlo.localhost",
            QStringLiteral("/redirect?status=%1&to=%2").arg(status).arg(QString(QUrl::toPercentEncoding(to))));
        const QPointer<WebViewController> container =
            WebViewController::openWebViewWithURL(from, m_stack->topViewController());
        QVERIFY(container);
        // The redirect has been followed once the container is past its first request and the
        // view's URL equals the http target.
        QTRY_VERIFY_WITH_TIMEOUT(container && !container->isFirstRequest(), test::kPageLoadMs);
        QCOMPARE(container->webView()->url().toString(), to);

        // The own https page had the ticket to give; the http page got none of it.
        const QJsonArray hop = m_sandbox.requestsTo("/redirect");
        QVERIFY(!hop.isEmpty());
        // The https hop carried "PPU=<ticket>", so there was a ticket that could have leaked.
        QVERIFY(test::logHeader(hop.first().toObject(), "Cookie").contains("PPU=" + m_ticket));
        QVERIFY(!plain.requests.isEmpty());
        for (const QByteArray& request : std::as_const(plain.requests))
            QVERIFY2(!request.contains(m_ticket.toUtf8()) && !request.contains("PPU"), request.constData());
        // Popping to the root leaves the stack clean for the next row.
        m_stack->popToRootViewController(false);
    }
};

VEXLO_WEB_TEST_MAIN(TestWebRedirectHttp)

#include "tst_web_redirect_http.moc"
