// Who may drive the bridge: pages and frames that try it by every means a page navigates, reached by
// a link from an own page, typed, and through a redirect. Only https documents of the service's own
// hosts, on an own https page, act; from anywhere else the ticket stays, the container keeps its URL
// and no callback reaches the page. Plain pages of the service load whatever sits beside them or came
// before them.
#include "base/uikit/ShowTipManager.h"
#include "platform/core/AppConfig.h"
#include "platform/core/MainQueue.h"
#include "platform/ui/ViewTags.h"
#include "support/WebFixture.h"
#include "web/JSInteractionClass.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

using namespace vexlo;
using platform::NavigationController;
using platform::ViewController;

namespace {

// The bridge's log-out with a callback the attack pages define: acting shows in the request log.
const QString kLogout = QStringLiteral("hvtillwick://logout?params=%7B%22callback%22%3A%22answered%22%7D");
const QString kLogoutUpper = QStringLiteral("HVTILLWICK://logout?params=%7B%22callback%22%3A%22answered%22%7D");

bool isTarget(const QUrl& decided, const QString& target) {
    if (target.startsWith(QLatin1String("hvtillwick://"), Qt::CaseInsensitive))
        return decided.scheme().compare(QLatin1String("hvtillwick"), Qt::CaseInsensitive) == 0;
    return decided.toString(QUrl::RemoveQuery) == QUrl(target).toString(QUrl::RemoveQuery);
}

} // namespace

class TestWebBridgeTrust : public QObject, test::WebFixture {
    Q_OBJECT
private:
    QString own(const QString& path) const { return site(path); }
    QString host(const QString& name, const QString& path) const { return m_sandbox.url(name, path); }

    void buildShell() {
        setTabs({new ViewController, new ViewController});
        WebTabBarHooks::Hooks hooks;
        auto popTo = [this](int tab) { return [this, tab] { stack(tab)->popToRootViewController(false); }; };
        hooks.popToManageMoneyController = popTo(0);
        hooks.popToAccountMoneyController = popTo(1);
        hooks.tkTabBarControllerToManageMoneyController = [this, popTo] {
            popTo(0)();
            popTo(1)();
            m_tabs->setSelectedIndex(1);
            m_tabs->setSelectedIndex(0);
        };
        hooks.tabBarController = [this] { return m_tabs.data(); };
        WebTabBarHooks::install(hooks);
        m_tabs->setSelectedIndex(0);
    }

    // Work posted before this returns has run: a bridge action refused now stays refused.
    static void drainMainQueue() {
        bool ran = false;
        platform::MainQueue::post([&ran] { ran = true; });
        QTRY_VERIFY(ran);
    }

private slots:
    void initTestCase() { startWeb({.ticketPhone = "13800000003"}); }
    void cleanupTestCase() { stopWeb(); }

    void init() {
        resetWeb();
        buildShell();
    }

    void pageDrivesTheBridge_data() {
        QTest::addColumn<QString>("host");   // where the attack page lives
        QTest::addColumn<QString>("how");    // how it navigates (see the sandbox's trust pages)
        QTest::addColumn<QString>("reach");  // typed, link (from an own page), redirect (own to it)
        QTest::addColumn<QString>("target"); // "logout", "LOGOUT" (upper-case scheme) or "home" (a site path)
        QTest::addColumn<bool>("acts");

        const QStringList means = {"script",    "replace",   "meta",  "form-get",
                                   "form-post", "open-self", "later", "frame-top"};
        for (const QString& how : means) {
            QTest::addRow("own %s typed acts", qPrintable(how)) << "www.vexlo.localhost" << how << "typed"
                                                                << "logout" << true;
            for (const QString reach : {"typed", "link", "redirect"})
                QTest::addRow("outside %s %s", qPrintable(how), qPrintable(reach))
                    << "other.localhost" << how << reach << "logout" << false;
        }
        QTest::newRow("own script by link acts") << "www.vexlo.localhost"
                                                 << "script"
                                                 << "link"
                                                 << "logout" << true;
        QTest::newRow("own script by own redirect acts") << "www.vexlo.localhost"
                                                         << "script"
                                                         << "redirect"
                                                         << "logout" << true;
        QTest::newRow("own frame link clicked acts") << "www.vexlo.localhost"
                                                     << "frame-link"
                                                     << "typed"
                                                     << "logout" << true;
        QTest::newRow("outside frame link clicked on an own page") << "other.localhost"
                                                                   << "frame-link"
                                                                   << "typed"
                                                                   << "logout" << false;
        // An outside frame (an advertisement) does not take the page's own links with it.
        QTest::newRow("own link beside an outside frame acts") << "other.localhost"
                                                               << "page-link"
                                                               << "typed"
                                                               << "logout" << true;
        // A frame's own navigation: an own frame uses the bridge as its page does, an outside one
        // cannot (moving the page without a click the engine refuses by itself).
        QTest::newRow("own frame script acts") << "www.vexlo.localhost"
                                               << "inframe-script"
                                               << "typed"
                                               << "logout" << true;
        QTest::newRow("outside frame script on an own page") << "other.localhost"
                                                             << "inframe-script"
                                                             << "typed"
                                                             << "logout" << false;
        for (const QString reach : {"typed", "link", "redirect"}) {
            QTest::addRow("outside upper-case scheme %s", qPrintable(reach)) << "other.localhost"
                                                                             << "script" << reach << "LOGOUT" << false;
            QTest::addRow("outside site path %s", qPrintable(reach)) << "other.localhost"
                                                                     << "script" << reach << "home" << false;
        }
        QTest::newRow("own site path acts") << "www.vexlo.localhost"
                                            << "script"
                                            << "typed"
                                            << "home" << true;
        QTest::newRow("look-alike host typed") << "www.vexlo.localhost.other.localhost"
                                               << "script"
                                               << "typed"
                                               << "logout" << false;
        QTest::newRow("look-alike host by link") << "www.vexlo.localhost.other.localhost"
                                                 << "later"
                                                 << "link"
                                                 << "logout" << false;
    }
    void pageDrivesTheBridge() {
        QFETCH(QString, host);
        QFETCH(QString, how);
        QFETCH(QString, reach);
        QFETCH(QString, target);
        QFETCH(bool, acts);

        const QString to = target == "logout" ? kLogout : target == "LOGOUT" ? kLogoutUpper : own("/cfloanmoney/show");
        // Fixed paths: the sandbox builds every address itself, so nothing rides in a query.
        const QString key = host == "www.vexlo.localhost" ? "own" : host == "other.localhost" ? "other" : "lookalike";
        QString first;
        if (how == "frame-link" || how == "page-link")
            first = own(QStringLiteral("/trust/framed/%1/%2").arg(key, target));
        else if (how.startsWith("inframe-"))
            first = own(QStringLiteral("/trust/inframe/%1/%2/%3").arg(key, how.mid(8), target));
        else if (reach == "typed")
            first = m_sandbox.url(host, QStringLiteral("/trust/at/%1/%2").arg(how, target));
        else
            first = own(QStringLiteral("/trust/via/%1/%2/%3/%4").arg(reach, key, how, target));

        WebViewController* container = WebViewController::openWebViewWithURL(first, stack(0)->topViewController());
        QVERIFY(container);
        QPointer<WebViewController> guard(container);
        QSignalSpy decided(container->webView(), &platform::WebView::navigationDecided);
        const QString before = container->URL();
        if (reach == "link") {
            QTRY_VERIFY_WITH_TIMEOUT(!container->isFirstRequest(), kLoadMs);
            QVERIFY(test::clickElement(container->webView(), "go"));
        } else if (how == "frame-link" || how == "page-link") {
            QTRY_VERIFY_WITH_TIMEOUT(!container->isFirstRequest(), kLoadMs);
            QTRY_COMPARE_WITH_TIMEOUT(container->webView()->title(), QString("frame loaded"), kLoadMs);
            QVERIFY(test::clickElement(container->webView(), how == "frame-link" ? "frame" : "top"));
        }

        // The engine has put the bridge's navigation (of the page or of a frame) to the container, and
        // whatever it posted has run.
        const auto reached = [&] {
            for (const QList<QVariant>& call : decided) {
                if (isTarget(call.at(0).toUrl(), to))
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(reached(), kLoadMs);
        drainMainQueue();

        if (acts) {
            if (target == "home") {
                QTRY_VERIFY_WITH_TIMEOUT(!guard, kLoadMs); // the home tab pops to its root
            } else {
                QVERIFY(ticket().isEmpty());
                QTRY_VERIFY_WITH_TIMEOUT(!m_sandbox.requestsTo("/trust/answered").isEmpty(), kLoadMs);
            }
            return;
        }
        QCOMPARE(ticket(), m_ticket);
        QVERIFY(guard);
        QCOMPARE(stack(0)->topViewController(), container);
        QCOMPARE(m_tabs->selectedIndex(), 0);
        QCOMPARE(container->URL(), before);
        QVERIFY(m_sandbox.requestsTo("/trust/answered").isEmpty());
        QVERIFY(m_sandbox.requestsTo("/cfloanmoney/show").isEmpty());
    }

    // Plain pages of the service load whatever came before them or sits beside them, and the load
    // ends with the page: no overlay left behind.
    void plainOwnPagesLoad_data() {
        QTest::addColumn<QString>("start"); // "typed" (the container's own load) or a page and its link
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("landing");
        const QString back = own("/trust/landed");
        const QString away = host("other.localhost", "/redirect?to=" + QUrl::toPercentEncoding(back));
        QTest::newRow("own -> outside -> own redirects, typed")
            << "typed"
            << "/redirect?to=" + QString::fromLatin1(QUrl::toPercentEncoding(away)) << ""
            << "/trust/landed";
        QTest::newRow("own -> outside -> own redirects, by link") << "page"
                                                                  << "/trust/roundtrip"
                                                                  << "go"
                                                                  << "/trust/landed";
        QTest::newRow("own link beside an outside frame") << "page"
                                                          << "/trust/framed/other/page"
                                                          << "top"
                                                          << "/trust/landed";
        // Who clicked is not known for a page of the site: the page loads, its tab switch does not run.
        QTest::newRow("own tab page link beside an outside frame") << "page"
                                                                   << "/trust/framed/other/help"
                                                                   << "top"
                                                                   << "/help/help-center";
    }
    void plainOwnPagesLoad() {
        QFETCH(QString, start);
        QFETCH(QString, path);
        QFETCH(QString, link);
        QFETCH(QString, landing);

        QPointer<WebViewController> container =
            WebViewController::openWebViewWithURL(own(path), stack(0)->topViewController());
        QVERIFY(container);
        if (start == "page") {
            QVERIFY(waitLoaded(container));
            if (path.startsWith("/trust/framed/"))
                QTRY_COMPARE_WITH_TIMEOUT(container->webView()->title(), QString("frame loaded"), kLoadMs);
            QVERIFY(test::clickElement(container->webView(), link));
        }
        QTRY_COMPARE_WITH_TIMEOUT(container->webView()->url().path(), landing, kLoadMs);
        QTRY_VERIFY_WITH_TIMEOUT(!container->webView()->isLoading(), kLoadMs);
        QVERIFY(!m_sandbox.requestsTo(landing).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!container->isFirstRequest(), kLoadMs);
        QTRY_VERIFY_WITH_TIMEOUT(!platform::viewWithTag(container->view(), ShowTipManager::kLoadingViewTag), kLoadMs);
        QCOMPARE(ticket(), m_ticket);
        QCOMPARE(stack(0)->topViewController(), container.data());
        QCOMPARE(m_tabs->selectedIndex(), 0);
    }
};

VEXLO_WEB_TEST_MAIN(TestWebBridgeTrust)

#include "tst_web_bridge_trust.moc"
