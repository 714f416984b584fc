// The web container where it meets its own end, redirects and the bare web base: bridge actions that
// free the container that asked, the ticket header on redirects to other origins, and the web base
// without a "/".
#include "platform/core/AppConfig.h"
#include "support/WebFixture.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace vexlo;
using platform::NavigationController;
using platform::ViewController;

namespace {

// A plain-http site on loopback: what the engine sent it, request by request.
class PlainHttpSite : public QObject {
public:
    // Answers each connection once: bytes pile up per socket until the blank line that ends the
    // headers, then the header block is logged as one request, a fixed page goes back and the
    // socket closes.
    PlainHttpSite() {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_pending[socket] += socket->readAll();
                    // A request can come over several reads; until "\r\n\r\n" appears the partial
                    // bytes wait in m_pending and nothing is answered. A body after the headers is
                    // never waited for.
                    if (!m_pending[socket].contains("\r\n\r\n"))
                        return;
                    requests.append(m_pending.take(socket));
                    // The length counts the body's bytes: 6 for "<html>", 20 for the title
                    // element, 7 for "</html>", 33 in all.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 33\r\n"
                                  "Connection: close\r\n\r\n<html><title>plain</title></html>");
                    socket->disconnectFromHost();
                });
                // Each socket deletes itself once its connection is closed.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    // Port 0 lets the system choose a free port, which port() then reports; false if the server
    // can't listen.
    bool listen() { return m_server.listen(QHostAddress::Any, 0); }
    int port() const { return m_server.serverPort(); }

    QList<QByteArray> requests;

private:
    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_pending;
};

} // namespace

class TestWebContainerEdges : public QObject, test::WebFixture {
    Q_OBJECT
private:
    // The address of `path` on the sandbox's own host, the origin that is meant to get the ticket.
    QString own(const QString& path) const { return site(path); }

    // Two tabs whose switches run the main queue's posted work at once (a keyring read that spun an
    // event loop once did that): a container popped by the switch is freed inside the action.
    void buildShell() {
        setTabs({new ViewController, new ViewController});
        // Delivers, right away, the MetaCall events posted to the application object, so work
        // queued during a switch runs inside the hook that caused it.
        const auto flush = [] { QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall); };
        // Each tab hook pops both stacks to their roots before selecting, so the container whose
        // bridge action called it is freed before the action returns.
        const auto select = [this, flush](int tab) {
            return [this, flush, tab] {
                stack(0)->popToRootViewController(false);
                stack(1)->popToRootViewController(false);
                m_tabs->setSelectedIndex(tab);
                flush();
            };
        };
        WebTabBarHooks::Hooks hooks;
        hooks.popToManageMoneyController = [this, flush] {
            stack(0)->popToRootViewController(false);
            flush();
        };
        hooks.popToAccountMoneyController = [this, flush] {
            stack(1)->popToRootViewController(false);
            flush();
        };
        hooks.tkTabBarControllerToManageMoneyController = select(0);
        hooks.tkTabBarControllerToAccountController = select(1);
        hooks.tkTabBarControllerToHelpViewController = select(0);
        hooks.tabBarController = [this] { return m_tabs.data(); };
        hooks.isManageMoneyController = [](const ViewController*) { return false; };
        WebTabBarHooks::install(hooks);
    }

private slots:
    void initTestCase() { startWeb({.ticketPhone = "13800000004"}); }
    void cleanupTestCase() { stopWeb(); }

    // A fresh pair of tabs and hooks for each row, since the previous row's action may have freed
    // containers.
    void init() {
        resetWeb();
        buildShell();
    }

    // Rows: the tab the container opens on, the link id clicked on the bridge page, and the tab
    // expected selected afterwards; only log-out with a callback stays on tab 1.
    void actionFreesItsOwnContainer_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("link"); // on the sandbox's bridge page
        QTest::addColumn<int>("selected");
        QTest::newRow("financing from the account tab") << 1 << "financing" << 0;
        QTest::newRow("log-out without callback from the account tab") << 1 << "logoutPlain" << 0;
        QTest::newRow("log-out with callback on the account tab") << 1 << "logout" << 1;
        QTest::newRow("home path from the account tab") << 1 << "home" << 0;
    }
    void actionFreesItsOwnContainer() {
        QFETCH(int, tab);
        QFETCH(QString, link);
        QFETCH(int, selected);
        // The QPointer turns null once the container is deleted, which is how the wait below sees
        // it freed.
        QPointer<WebViewController> page = openOn(tab, own("/bridge/"));
        QTRY_VERIFY_WITH_TIMEOUT(loaded(page), kLoadMs);
        QVERIFY(test::clickElement(page->webView(), link));
        QTRY_VERIFY_WITH_TIMEOUT(!page, kLoadMs);
        QCOMPARE(m_tabs->selectedIndex(), selected);
        QCOMPARE(stack(tab)->viewControllers().size(), 1);
        // The engine carries on: the next page loads.
        const QPointer<WebViewController> next = openOn(selected, own("/help/faq/"));
        QTRY_VERIFY_WITH_TIMEOUT(loaded(next), kLoadMs);
    }

    void ticketStaysOnItsOrigin_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("plainHttp");
        QTest::newRow("302 to an outside host") << 302 << false;
        QTest::newRow("307 to an outside host") << 307 << false;
    }
    void ticketStaysOnItsOrigin() {
        QFETCH(int, status);
        QFETCH(bool, plainHttp);
        PlainHttpSite plain;
        QVERIFY(plain.listen());
        // With plainHttp the target is the loopback plain site; otherwise another host of the
        // sandbox, other.localhost.
        const QString to = plainHttp ? QStringLiteral("http://www.vexlo.localhost:%1/plain").arg(plain.port())
                                     : m_sandbox.url("other.localhost", "/page2.html");
        const QString from =
            own(QStringLiteral("/redirect?status=%1&to=%2").arg(status).arg(QString(QUrl::toPercentEncoding(to))));
        const QPointer<WebViewController> container = openOn(0, from);
        QTRY_VERIFY_WITH_TIMEOUT(loaded(container), kLoadMs);
        // The final URL equals the target, so the redirect was followed across origins.
        QCOMPARE(container->webView()->url().toString(), to);

        // The own host got the ticket; the redirect's target did not.
        const QJsonArray hop = m_sandbox.requestsTo("/redirect");
        QVERIFY(!hop.isEmpty());
        // The first logged /redirect request carries the ticket as the PPU cookie.
        QVERIFY(test::logHeader(hop.first().toObject(), "Cookie").contains("PPU=" + m_ticket));
        if (plainHttp) {
            QVERIFY(!plain.requests.isEmpty());
            // Searches each raw request whole, so the ticket must appear in no header at all, not
            // only Cookie.
            for (const QByteArray& request : std::as_const(plain.requests))
                QVERIFY2(!request.contains(m_ticket.toUtf8()), request.constData());
        } else {
            const QJsonArray outside = m_sandbox.requestsTo("/page2.html");
            QVERIFY(!outside.isEmpty());
            for (const QJsonValue& entry : outside)
                QVERIFY(!test::logHeader(entry.toObject(), "Cookie").contains(m_ticket));
        }
    }

    void webBaseAsItIsWritten_data() {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("loads");
        QTest::newRow("base with a slash selects the home tab") << "/" << false;
        QTest::newRow("bare base loads") << "" << true;
    }
    void webBaseAsItIsWritten() {
        QFETCH(QString, suffix);
        QFETCH(bool, loads);
        // Starts on tab 1 so a switch to the home tab shows as a change.
        m_tabs->setSelectedIndex(1);
        QPointer<WebViewController> container = WebViewController::openWebViewWithURL(
            platform::AppConfig::webBaseUrl() + suffix, stack(1)->topViewController());
        QVERIFY(container);
        if (loads) {
            // Waits, guarding against deletion, until the container no longer reports a first
            // request.
            QTRY_VERIFY_WITH_TIMEOUT(container && !container->isFirstRequest(), kLoadMs);
            QCOMPARE(container->webView()->url().path(), QString("/"));
            QCOMPARE(m_tabs->selectedIndex(), 1);
            QCOMPARE(stack(1)->topViewController(), container.data());
            QVERIFY(!m_sandbox.requestsTo("/").isEmpty());
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!container, kLoadMs);
            QCOMPARE(m_tabs->selectedIndex(), 0);
            QVERIFY(m_sandbox.requestsTo("/").isEmpty());
        }
    }
};

VEXLO_WEB_TEST_MAIN(TestWebContainerEdges)

#include "tst_web_container_edges.moc"
