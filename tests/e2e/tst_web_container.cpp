// The web container against the sandbox's web site in the offscreen web engine: user agent, ticket
// cookie, failure overlays, history, root containers, and what may load at all.
#include "base/uikit/NetworkErrorView.h"
#include "base/uikit/ShowTipManager.h"
#include "platform/core/AppConfig.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/ViewTags.h"
#include "support/WebFixture.h"
#include "web/HelpViewController.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace vexlo;
using platform::NavigationController;
using platform::ViewController;
using test::clickElement;
using test::evaluate;

namespace {

NetworkErrorView* errorView(WebViewController* container) {
    return qobject_cast<NetworkErrorView*>(platform::viewWithTag(container->view(), NetworkErrorView::kTag));
}

bool loadingShown(WebViewController* container) {
    return platform::viewWithTag(container->view(), ShowTipManager::kLoadingViewTag) != nullptr;
}

// A click where the user would tap on the navigation bar: whatever widget is on top there.
void tapBar(platform::NavigationBar* bar, QPoint at) {
    // childAt returns the topmost child under the point in bar coordinates, so the click lands on
    // whatever control covers that spot. A failing QVERIFY returns only from this helper, not from
    // the calling test.
    QWidget* target = bar->childAt(at);
    QVERIFY(target);
    // mouseClick expects a position local to the widget it clicks, so the bar point is mapped into
    // the target's own coordinates.
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(bar, at));
}

} // namespace

// Before each slot, init resets the web state and builds a fresh stack. WebFixture supplies
// m_sandbox, m_window, m_clock, site, kLoadMs and the wait helpers used below.
class TestWebContainer : public QObject, test::WebFixture {
    Q_OBJECT
private:
    // QPointer fields turn null when their controller is deleted, so tests can tell when a popped
    // screen has been freed.
    QPointer<NavigationController> m_navigation;
    QPointer<ViewController> m_root;

    // A fresh stack: a plain root screen in a navigation controller on the window.
    void freshStack(ViewController* root = nullptr) {
        // Without an argument a plain ViewController becomes the root.
        // rootContainerPushesLinksButKeepsForms passes a HelpViewController instead.
        m_root = root ? root : new ViewController;
        m_navigation = new NavigationController(m_root);
        m_window->setRootViewController(m_navigation);
        // Lets the events queued by replacing the window's root run before a test pushes onto the
        // new stack.
        QCoreApplication::processEvents();
    }

    // Opens with the current root as target. It returns null for rejected URLs, as
    // openWebViewWithURL shows, so callers verify before use.
    WebViewController* open(const QString& url) { return WebViewController::openWebViewWithURL(url, m_root); }

private slots:
    // The web is started once for the whole class, and init resets it for each test.
    void initTestCase() { startWeb(); }
    void cleanupTestCase() { stopWeb(); }

    void init() {
        resetWeb();
        freshStack();
    }

    // The suffix is added only when the agent does not already end with it. Row three shows that
    // an occurrence in the middle does not count, and an empty agent gets the bare suffix.
    void userAgentSuffix_data() {
        QTest::addColumn<QString>("agent");
        QTest::addColumn<QString>("expected");
        QTest::newRow("appended") << "Mozilla/5.0 Chrome/102"
                                  << "Mozilla/5.0 Chrome/102;vexlo_app";
        QTest::newRow("already there, not doubled") << "Mozilla/5.0;vexlo_app"
                                                    << "Mozilla/5.0;vexlo_app";
        QTest::newRow("inside but not at the end") << "a;vexlo_app b"
                                                   << "a;vexlo_app b;vexlo_app";
        QTest::newRow("empty") << ""
                               << ";vexlo_app";
    }
    void userAgentSuffix() {
        QFETCH(QString, agent);
        QFETCH(QString, expected);
        QCOMPARE(platform::WebUserAgent::userAgentWithSuffix(agent), expected);
    }

    void pagesSendTheUserAgentOnce() {
        // install runs here on top of start-up. The request the server logged must still end with
        // the suffix and contain it exactly once.
        platform::WebUserAgent::install(); // a second start-up step must not double it
        WebViewController* container = open(site("/help/faq/"));
        QVERIFY(waitLoaded(container));
        const QJsonArray log = m_sandbox.requestsTo("/help/faq/");
        QVERIFY(!log.isEmpty());
        const QString agent = test::logHeader(log.last().toObject(), "User-Agent");
        QVERIFY2(agent.endsWith(";vexlo_app"), qPrintable(agent));
        QCOMPARE(agent.count(";vexlo_app"), 1);
    }

    void ticketCookieOnlyForOwnHosts() {
        // The ticket comes from the sandbox and is stored as the user's PPU. Own-site requests
        // must then carry it as a PPU cookie.
        const QString ticket = m_sandbox.makeTicket("13800000001", "abc12345");
        QVERIFY(!ticket.isEmpty());
        UserInfoModel::defaultUser()->setUserPPU(ticket);

        WebViewController* own = open(site("/help/faq2/"));
        QVERIFY(waitLoaded(own));
        const QJsonArray ownLog = m_sandbox.requestsTo("/help/faq2/");
        QVERIFY(!ownLog.isEmpty());
        QVERIFY(test::logHeader(ownLog.last().toObject(), "Cookie").contains("PPU=" + ticket));

        // Served by the same sandbox under another host name, so every request logged for this
        // path must lack the ticket.
        WebViewController* outside = open(m_sandbox.url("other.localhost", "/page2.html"));
        QVERIFY(waitLoaded(outside));
        const QJsonArray outsideLog = m_sandbox.requestsTo("/page2.html");
        QVERIFY(!outsideLog.isEmpty());
        for (const QJsonValue& entry : outsideLog) {
            // section(':', 0, 0) drops any port from the logged host before the comparison.
            QCOMPARE(entry.toObject().value("host").toString().section(':', 0, 0), QString("other.localhost"));
            QVERIFY(!test::logHeader(entry.toObject(), "Cookie").contains(ticket));
        }
    }

    // Each fault maps to one of three error texts. A refused connection and a 300 s hang share
    // group B, a bad certificate gives group A, and a dropped connection gives group C.
    void failureShowsItsGroupText_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("text");
        QTest::newRow("refused connection") << "refused" << WebViewController::kErrorTextGroupB;
        QTest::newRow("bad certificate") << "certificate" << WebViewController::kErrorTextGroupA;
        QTest::newRow("timeout after 300 s") << "hang" << WebViewController::kErrorTextGroupB;
        QTest::newRow("connection dropped") << "reset" << WebViewController::kErrorTextGroupC;
    }
    void failureShowsItsGroupText() {
        QFETCH(QString, fault);
        QFETCH(QString, text);
        QString url = site("/help/faq/");
        // Refused and certificate faults come from the URL itself: a closed port, or a port with
        // an untrusted certificate. Other faults are set on the sandbox for the path.
        if (fault == "refused")
            url = QStringLiteral("https://www.vexlo.localhost:%1/help/faq/").arg(test::SandboxProcess::closedPort());
        else if (fault == "certificate")
            url = QStringLiteral("https://www.vexlo.localhost:%1/help/faq/").arg(m_sandbox.untrustedPort());
        else
            QVERIFY(m_sandbox.setFault("/help/faq/", QJsonObject{{fault, true}}));

        WebViewController* container = open(url);
        QVERIFY(container);
        // The loading tip shows right after open, before any failure is known.
        QVERIFY(loadingShown(container));
        if (fault == "hang") {
            // Waits until the request has reached the server, so the clock advances count against
            // a pending load.
            QTRY_VERIFY_WITH_TIMEOUT(!m_sandbox.requestsTo("/help/faq/").isEmpty(), kLoadMs);
            // At 299 s no overlay may exist yet. The next 1'000 ms reaches 300 s, which must
            // produce the failure.
            m_clock.advance(299'000);
            QVERIFY(!errorView(container));
            m_clock.advance(1'000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(errorView(container), kLoadMs);
        QCOMPARE(errorView(container)->errorStr(), text);
        // The overlay replaces the loading tip; both must not show at once.
        QVERIFY(!loadingShown(container));
        QVERIFY(container->isFirstRequest()); // a grouped failure leaves it
        // Cleared here so the next data row starts without the fault.
        m_sandbox.clearFaults();
    }

    void reloadAfterTheFaultIsLifted() {
        // A reset fault shows the overlay. After the fault is cleared, the overlay's refresh
        // button must load the page, remove the overlay and set the title from the page.
        QVERIFY(m_sandbox.setFault("/help/faq/", QJsonObject{{"reset", true}}));
        WebViewController* container = open(site("/help/faq/"));
        QTRY_VERIFY_WITH_TIMEOUT(errorView(container), kLoadMs);
        m_sandbox.clearFaults();
        QTest::mouseClick(errorView(container)->refreshButton(), Qt::LeftButton);
        QVERIFY(waitLoaded(container));
        QTRY_VERIFY(!errorView(container));
        QTRY_COMPARE(container->titleLabel()->text(), QStringLiteral("常见问题"));
    }

    void abortedLoadIsNoNetworkError() {
        // The path hangs, so only a competing load or leaving the screen can end the request.
        QVERIFY(m_sandbox.setFault("/help/faq/", QJsonObject{{"hang", true}}));
        WebViewController* container = open(site("/help/faq/"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_sandbox.requestsTo("/help/faq/").isEmpty(), kLoadMs);
        // Another load cuts the hanging one short.
        container->setURL(site("/help/faq2/"));
        container->startRequestUrl();
        QVERIFY(waitLoaded(container));
        QCOMPARE(container->webView()->url().path(), QString("/help/faq2/"));
        QVERIFY(!errorView(container));

        // Leaving while a page hangs.
        WebViewController* leaving = open(site("/help/faq/"));
        // Waits for at least 2 requests, because the first container's hanging request to the same
        // path is already in the log.
        QTRY_VERIFY_WITH_TIMEOUT(m_sandbox.requestsTo("/help/faq/").size() >= 2, kLoadMs);
        // A guarded pointer to the view shows when it has been destroyed.
        QPointer<QWidget> leavingView = leaving->view();
        // Popped without animation, so teardown starts immediately.
        m_navigation->popViewController(false);
        QVERIFY(!errorView(leaving));
        // The hanging load ends while the container goes: it must not show an error view on the way.
        QTRY_VERIFY(!leavingView);
    }

    void backWalksHistoryThenPops() {
        // The page's "more" link adds a second history entry, so the first bar tap must go back in
        // the page. Only the next tap pops the container.
        WebViewController* container = open(site("/help/faq/"));
        QVERIFY(waitLoaded(container));
        QVERIFY(clickElement(container->webView(), "more"));
        QTRY_COMPARE_WITH_TIMEOUT(container->titleLabel()->text(), QStringLiteral("更多问题"), kLoadMs);
        QVERIFY(container->webView()->canGoBack());

        platform::NavigationBar* bar = m_navigation->navigationBar();
        // (10, 20) is near the bar's left edge, and the tap goes to whichever widget sits there.
        tapBar(bar, QPoint(10, 20));
        QTRY_COMPARE_WITH_TIMEOUT(container->webView()->url().path(), QString("/help/faq/"), kLoadMs);
        QTRY_COMPARE_WITH_TIMEOUT(container->titleLabel()->text(), QStringLiteral("常见问题"), kLoadMs);
        QCOMPARE(m_navigation->topViewController(), container);

        tapBar(bar, QPoint(10, 20));
        // With no page history left, the tap pops back to the root alone.
        QCOMPARE(m_navigation->viewControllers().size(), 1);
    }

    // Each pushed container leaves its wide back target on the shared bar; once it has left, a tap
    // there reaches the container below.
    void barBackTargetsFollowTheStack() {
        // Guarded pointers let the test see each container freed once it is popped.
        QPointer<WebViewController> first = open(site("/help/faq/"));
        QVERIFY(waitLoaded(first));
        QPointer<WebViewController> second = open(site("/help/faq2/"));
        QVERIFY(waitLoaded(second));
        // Three controllers: the root plus the two containers.
        QCOMPARE(m_navigation->viewControllers().size(), 3);
        platform::NavigationBar* bar = m_navigation->navigationBar();

        // (60, 40) reaches the wide back target the top container left on the shared bar.
        tapBar(bar, QPoint(60, 40));
        QCOMPARE(m_navigation->topViewController(), first.data());
        QTRY_VERIFY(!second); // freed once off the stack
        tapBar(bar, QPoint(60, 40));
        QCOMPARE(m_navigation->topViewController(), m_root.data());
        QTRY_VERIFY(!first);
        // Nothing left to go back from: the tap reaches no container.
        QWidget* left = bar->childAt(QPoint(60, 40));
        if (left)
            QTest::mouseClick(left, Qt::LeftButton);
        QCOMPARE(m_navigation->viewControllers().size(), 1);
    }

    void rootContainerPushesLinksButKeepsForms() {
        // As root, the help screen pushes link targets as new containers, while a form submit
        // navigates its own view.
        auto* help = new HelpViewController;
        freshStack(help);
        QVERIFY(waitLoaded(help));
        QCOMPARE(help->webView()->url().path(), QString("/help/help-center"));

        QVERIFY(clickElement(help->webView(), "faq"));
        QTRY_COMPARE_WITH_TIMEOUT(m_navigation->viewControllers().size(), 2, kLoadMs);
        auto* pushed = qobject_cast<WebViewController*>(m_navigation->topViewController());
        QVERIFY(pushed);
        QCOMPARE(QUrl(pushed->URL()).path(), QString("/help/faq/"));
        QVERIFY(waitLoaded(pushed));
        // Pushing the link target left the root page where it was.
        QCOMPARE(help->webView()->url().path(), QString("/help/help-center"));

        m_navigation->popViewController(false);
        QVERIFY(clickElement(help->webView(), "go"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_sandbox.requestsTo("/help/search/").isEmpty(), kLoadMs);
        // The first logged request to the search path must be the form's POST carrying its q
        // field.
        const QJsonObject post = m_sandbox.requestsTo("/help/search/").first().toObject();
        QCOMPARE(post.value("method").toString(), QString("POST"));
        QCOMPARE(post.value("form").toObject().value("q").toString(), QStringLiteral("利率"));
        QTRY_COMPARE_WITH_TIMEOUT(help->webView()->url().path(), QString("/help/search/"), kLoadMs);
        // The form result stayed in the root, so nothing was pushed.
        QCOMPARE(m_navigation->viewControllers().size(), 1);
    }

    void openWebViewWithURL() {
        QVERIFY(!WebViewController::openWebViewWithURL(QString(), m_root));
        QVERIFY(!WebViewController::openWebViewWithURL("file:///etc/passwd", m_root));
        QVERIFY(!WebViewController::openWebViewWithURL("javascript:alert(1)", m_root));
        QCOMPARE(m_navigation->viewControllers().size(), 1);

        // The whole URL is percent-encoded, scheme and separators included. The container must
        // store the decoded form.
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(site("/help/faq/?a=1")));
        WebViewController* decoded = WebViewController::openWebViewWithURL(encoded, m_root);
        QVERIFY(decoded);
        QCOMPARE(decoded->URL(), site("/help/faq/?a=1"));
        QCOMPARE(m_navigation->topViewController(), decoded);

        // This path yields a container that never becomes the top screen and is freed soon after.
        QPointer<WebViewController> hidden = WebViewController::openWebViewWithApi("/changehvid", m_root);
        QVERIFY(hidden);
        QCOMPARE(m_navigation->topViewController(), decoded);
        QTRY_VERIFY(!hidden);

        // A target outside any navigation stack presents the page in one of its own.
        auto* lone = new ViewController;
        m_window->setRootViewController(lone);
        WebViewController* presented = WebViewController::openWebViewWithApi("/help/faq2/", lone);
        QVERIFY(presented);
        QVERIFY(qobject_cast<NavigationController*>(lone->presentedViewController()));
        QCOMPARE(presented->navigationController(), lone->presentedViewController());
        QVERIFY(waitLoaded(presented));
        // Dismissed without animation so the window is left without a presented stack.
        lone->dismissViewController(false);
    }

    void pagesCannotLeaveTheWeb() {
        WebViewController* container = open(site("/help/faq/"));
        QVERIFY(waitLoaded(container));
        // A page script tries to jump to a file URL. It must be refused without an error overlay.
        evaluate(container->webView(), "location.href = 'file:///etc/hostname'");
        // A page loaded after the attempt shows it was decided: the history holds no third entry.
        container->webView()->evaluateJavaScript(QStringLiteral("location.href = '%1'").arg(site("/help/faq2/")));
        QTRY_COMPARE_WITH_TIMEOUT(container->webView()->url().path(), QString("/help/faq2/"), kLoadMs);
        // Two entries, faq and faq2, show the file attempt added none.
        QCOMPARE(evaluate(container->webView(), "String(history.length)"), QString("2"));
        QVERIFY(!errorView(container));
    }
};

VEXLO_WEB_TEST_MAIN(TestWebContainer)

#include "tst_web_container.moc"
