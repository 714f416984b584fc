// A page a service worker answers is shown without its request ever going out, so the engine never
// names who asked for it before it is on show. It is decided then, its sender counted as outside: an
// outside frame cannot put such a page in the place of an own page.
#include "support/WebFixture.h"

#include <QtTest>

using namespace vexlo;
using platform::NavigationController;
using platform::ViewController;

class TestWebWorkerPages : public QObject, test::WebFixture {
    Q_OBJECT
private:
    QPointer<NavigationController> m_navigation;

    WebViewController* rootOn(const QString& url) {
        auto* root = new WebViewController;
        root->setURL(url);
        m_navigation = new NavigationController(root);
        m_window->setRootViewController(m_navigation);
        return waitLoaded(root) ? root : nullptr;
    }

private slots:
    void initTestCase() {
        test::WebStart start;
        // A worker registers only on a site whose certificate the engine trusts by itself.
        start.engineTrustsSandbox = true;
        startWeb(start);
    }
    void cleanupTestCase() { stopWeb(); }
    void init() { resetWeb(); }

    void outsideFrameCannotShowAWorkersPage() {
        // The outside site's worker, installed by a visit of the user's own.
        WebViewController* visit = rootOn(m_sandbox.url(QStringLiteral("other.localhost"), "/trust/sw/install"));
        QVERIFY(visit);
        QTRY_COMPARE_WITH_TIMEOUT(visit->webView()->title(), QString("installed"), kLoadMs);
        // The worker answers its pages itself: loaded by the container, no request reaches the site.
        test::evaluate(visit->webView(), "location.href = '/trust/sw/page'; 0");
        QTRY_COMPARE_WITH_TIMEOUT(visit->webView()->title(), QString("from worker"), kLoadMs);
        QVERIFY(m_sandbox.requestsTo("/trust/sw/page").isEmpty());

        // An own page with a frame of that site, whose link moves the top to the worker's page.
        WebViewController* root = rootOn(site("/trust/framed/other/worker"));
        QVERIFY(root);
        QTRY_COMPARE_WITH_TIMEOUT(root->webView()->title(), QString("frame loaded"), kLoadMs);
        QSignalSpy decided(root->webView(), &platform::WebView::navigationDecided);
        QVERIFY(test::clickElement(root->webView(), "frame"));
        const auto refused = [&] {
            for (const QList<QVariant>& call : decided) {
                if (call.at(0).toUrl().path() == "/trust/sw/page" && call.at(1).toBool() && !call.at(2).toBool())
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(refused(), kLoadMs);
        // The own page is back on show.
        QTRY_VERIFY_WITH_TIMEOUT(
            root->webView()->url().path() == "/trust/framed/other/worker" && !root->webView()->isLoading(), kLoadMs);
        QTRY_COMPARE_WITH_TIMEOUT(root->webView()->title(), QString("frame loaded"), kLoadMs);
        QVERIFY(m_sandbox.requestsTo("/trust/sw/page").isEmpty());
        QCOMPARE(m_navigation->viewControllers().size(), 1);
    }
};

VEXLO_WEB_TEST_MAIN(TestWebWorkerPages)

#include "tst_web_worker_pages.moc"
