// What a container hands on: a page pushed from a link gets the very address that was clicked, and
// the server gets its query as the page wrote it. What it leaves behind: no response a page fetched
// answers for a page opened after it.
#include "support/WebFixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

using namespace vexlo;
using platform::NavigationController;
using platform::ViewController;

class TestWebContainerPages : public QObject, test::WebFixture {
    Q_OBJECT
private:
    QPointer<NavigationController> m_navigation;

    // A stack whose root is a container on a page, loaded.
    WebViewController* rootOn(const QString& url, bool canBeRoot) {
        auto* root = new WebViewController;
        root->setURL(url);
        root->setCanBeRootVC(canBeRoot);
        m_navigation = new NavigationController(root);
        m_window->setRootViewController(m_navigation);
        return waitLoaded(root) ? root : nullptr;
    }

    // The page fetches an item its server lets any cache keep for an hour; true once it has it.
    static bool fetchCachedItem(WebViewController* container) {
        test::evaluate(container->webView(),
                       "window.__item = ''; fetch('/trust/cache/item').then(function(r) { return r.text(); })"
                       ".then(function(t) { window.__item = t; }); 0");
        return test::waitUntil(
            [&] { return test::evaluate(container->webView(), "String(window.__item)") == "cached"; }, kLoadMs);
    }

private slots:
    void initTestCase() {
        test::WebStart start;
        start.engineTrustsSandbox = true;
        startWeb(start);
    }
    void cleanupTestCase() { stopWeb(); }
    void init() { resetWeb(); }

    void pushedPageGetsTheClickedQuery() {
        WebViewController* root = rootOn(site("/trust/query/link"), true);
        QVERIFY(root);
        QVERIFY(test::clickElement(root->webView(), "go"));
        QTRY_COMPARE_WITH_TIMEOUT(m_navigation->viewControllers().size(), 2, kLoadMs);
        auto* pushed = qobject_cast<WebViewController*>(m_navigation->topViewController());
        QVERIFY(pushed);
        QCOMPARE(pushed->URL(), site("/trust/query/page?q=a%26b%23c&n=1&p=%2B"));
        QVERIFY(waitLoaded(pushed));

        const QJsonArray requests = m_sandbox.requestsTo("/trust/query/page");
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().toObject().value("query").toString(), QString("q=a%26b%23c&n=1&p=%2B"));
        QCOMPARE(pushed->webView()->url().query(QUrl::FullyEncoded), QString("q=a%26b%23c&n=1&p=%2B"));
    }

    void noResponseOutlivesItsContainer() {
        QPointer<WebViewController> first = rootOn(site("/trust/landed"), true);
        QVERIFY(first);
        QVERIFY(fetchCachedItem(first));
        QCOMPARE(m_sandbox.requestsTo("/trust/cache/item").size(), 1);

        // The first container goes with its stack; the next page asks the server again.
        WebViewController* second = rootOn(site("/trust/landed"), true);
        QVERIFY(second);
        QTRY_VERIFY_WITH_TIMEOUT(!first, kLoadMs);
        QVERIFY(fetchCachedItem(second));
        QCOMPARE(m_sandbox.requestsTo("/trust/cache/item").size(), 2);
    }
};

VEXLO_WEB_TEST_MAIN(TestWebContainerPages)

#include "tst_web_container_pages.moc"
