// The web bridge in the offscreen web engine against the sandbox's pages: each action from an own
// page, and the same refused from an outside page and from a frame.
#include "platform/core/CookieStore.h"
#include "platform/ui/NavigationBar.h"
#include "support/WebFixture.h"
#include "web/AccountViewController.h"
#include "web/HelpViewController.h"
#include "web/JSInteractionClass.h"

#include <QApplication>
#include <QtTest>

using namespace vexlo;
using platform::NavigationController;
using platform::ViewController;
using test::clickElement;
using test::evaluate;

class TestWebBridge : public QObject, test::WebFixture {
    Q_OBJECT
private:
    QPointer<ViewController> m_home;
    QPointer<AccountViewController> m_account;

    // The three tabs as the shell builds them, and the tab bar's class methods as hooks.
    void buildShell() {
        m_home = new ViewController;
        m_account = new AccountViewController;
        setTabs({m_home, m_account, new HelpViewController});

        auto popTo = [this](int tab) { return [this, tab] { stack(tab)->popToRootViewController(false); }; };
        auto select = [this, popTo](int tab) {
            return [this, popTo, tab] {
                popTo(0)();
                popTo(1)();
                m_tabs->setSelectedIndex(tab);
            };
        };
        WebTabBarHooks::Hooks hooks;
        hooks.popToManageMoneyController = popTo(0);
        hooks.popToAccountMoneyController = popTo(1);
        hooks.tkTabBarControllerToManageMoneyController = select(0);
        hooks.tkTabBarControllerToAccountController = select(1);
        hooks.tkTabBarControllerToHelpViewController = select(2);
        hooks.tabBarController = [this] { return m_tabs.data(); };
        hooks.isManageMoneyController = [this](const ViewController* c) { return c == m_home.data(); };
        WebTabBarHooks::install(hooks);
    }

    // The page once it has loaded.
    WebViewController* openOn(int tab, const QString& url) {
        const QPointer<WebViewController> container = WebFixture::openOn(tab, url);
        return waitLoaded(container) ? container.data() : nullptr;
    }

private slots:
    void initTestCase() { startWeb({.ticketPhone = "13800000002"}); }
    void cleanupTestCase() { stopWeb(); }

    void init() {
        resetWeb();
        JSInteractionClass::setVrealnameFlag(false);
        buildShell();
    }

    void financingSelectsTheHomeTab() {
        WebViewController* page = openOn(1, site("/bridge/"));
        QVERIFY(page);
        QVERIFY(clickElement(page->webView(), "financing"));
        QTRY_COMPARE_WITH_TIMEOUT(m_tabs->selectedIndex(), 0, kLoadMs);
        QCOMPARE(stack(1)->viewControllers().size(), 1);
    }

    void accountSelectsAndReloadsTheAccountTab() {
        WebViewController* page = openOn(0, site("/bridge/"));
        QVERIFY(page);
        const qsizetype before = m_sandbox.requestsTo("/cfconsumeraccount/showzichan").size();
        QVERIFY(clickElement(page->webView(), "account"));
        QTRY_COMPARE_WITH_TIMEOUT(m_tabs->selectedIndex(), 1, kLoadMs);
        QCOMPARE(stack(0)->viewControllers().size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(m_sandbox.requestsTo("/cfconsumeraccount/showzichan").size() > before, kLoadMs);
        QVERIFY(waitLoaded(m_account));
        QVERIFY(m_account->canBeRootVC());
    }

    void goBackPopsOneScreen() {
        WebViewController* below = openOn(0, site("/help/faq/"));
        QVERIFY(below);
        WebViewController* page = openOn(0, site("/bridge/"));
        QVERIFY(page);
        QVERIFY(clickElement(page->webView(), "goBack"));
        QTRY_COMPARE_WITH_TIMEOUT(stack(0)->topViewController(), below, kLoadMs);

        // Alone on its stack: nothing happens.
        WebViewController* alone = WebViewController::openWebViewWithApi("/bridge/", m_tabs);
        QVERIFY(waitLoaded(alone));
        QVERIFY(clickElement(alone->webView(), "goBack"));
        QVERIFY(clickElement(alone->webView(), "help")); // a later action proves the first was handled
        QTRY_COMPARE_WITH_TIMEOUT(m_tabs->selectedIndex(), 2, kLoadMs);
        QCOMPARE(alone->navigationController()->viewControllers().size(), 1);
        m_tabs->dismissViewController(false);
    }

    void jumpHelpSelectsTheHelpTab() {
        WebViewController* page = openOn(1, site("/bridge/"));
        QVERIFY(page);
        QVERIFY(clickElement(page->webView(), "help"));
        QTRY_COMPARE_WITH_TIMEOUT(m_tabs->selectedIndex(), 2, kLoadMs);
        QCOMPARE(stack(1)->viewControllers().size(), 1);
    }

    void logoutWithCallback_data() {
        QTest::addColumn<QString>("link");
        QTest::newRow("plain name") << "logout";
        QTest::newRow("dotted name") << "logoutDotted";
    }
    void logoutWithCallback() {
        QFETCH(QString, link);
        QVERIFY(openOn(1, site("/help/faq/"))); // to be popped off the account tab
        WebViewController* page = openOn(0, site("/bridge/"));
        QVERIFY(page);
        QVERIFY(!platform::CookieStore::allCookies().isEmpty());

        QVERIFY(clickElement(page->webView(), link));
        QTRY_COMPARE_WITH_TIMEOUT(page->webView()->title(), QString("answered:[]"), kLoadMs);
        QVERIFY(ticket().isEmpty());
        QVERIFY(platform::CookieStore::allCookies().isEmpty());
        QCOMPARE(stack(1)->viewControllers().size(), 1);
        QCOMPARE(m_tabs->selectedIndex(), 0);

        // The web engine's store is empty too: the next own page goes out without the ticket.
        m_sandbox.clearLog();
        WebViewController* next = openOn(0, site("/help/faq2/"));
        QVERIFY(next);
        const QJsonArray log = m_sandbox.requestsTo("/help/faq2/");
        QVERIFY(!log.isEmpty());
        QVERIFY(!test::logHeader(log.last().toObject(), "Cookie").contains(m_ticket));
    }

    // The account tab's own page switches to the account tab when its load is decided. On a busy
    // machine the engine decides late: a user who has already gone to the home tab and opened a page
    // there must keep it (this raced the log-out test's first page before).
    void leftAccountTabKeepsTheHomeTabsPage() {
        m_tabs->setSelectedIndex(1);
        platform::WebNavigation own;
        own.url = QUrl(site("/cfconsumeraccount/showzichan?nativepage=1"));
        own.requestedUrl = own.url;
        own.type = platform::WebNavigationType::Typed;
        own.byApplication = true;
        QVERIFY(m_account->shouldStartLoad(own));

        WebViewController* page = openOn(0, site("/help/faq/"));
        QVERIFY(page);
        QVERIFY(test::drainPostedEvents());
        QCOMPARE(m_tabs->selectedIndex(), 0);
        QCOMPARE(stack(0)->topViewController(), page);
    }

    void logoutWithoutCallbackGoesHome() {
        WebViewController* page = openOn(1, site("/bridge/"));
        QVERIFY(page);
        QVERIFY(clickElement(page->webView(), "logoutPlain"));
        QTRY_COMPARE_WITH_TIMEOUT(m_tabs->selectedIndex(), 0, kLoadMs);
        QVERIFY(ticket().isEmpty());
        QCOMPARE(stack(1)->viewControllers().size(), 1);
    }

    void callbackCarryingScriptIsRefused() {
        // On the help tab, which log-out leaves as it is.
        WebViewController* page = openOn(2, site("/bridge/"));
        QVERIFY(page);
        QVERIFY(clickElement(page->webView(), "logoutEvil"));
        QTRY_VERIFY_WITH_TIMEOUT(ticket().isEmpty(), kLoadMs);
        // Whatever the page asked, no script ran: no answer in the page nor in the log.
        QCOMPARE(evaluate(page->webView(), "String(window.answers.length)"), QString("0"));
        QCOMPARE(page->webView()->title(), QString("bridge"));
        QVERIFY(m_sandbox.requestsTo("/bridge/answer/").isEmpty());
    }

    void refusedFromAnOutsidePage() {
        m_tabs->setSelectedIndex(1);
        WebViewController* outside =
            WebViewController::openWebViewWithURL(m_sandbox.url("other.localhost", "/"), stack(1)->topViewController());
        QVERIFY(waitLoaded(outside));
        evaluate(outside->webView(), "location.href = 'hvtillwick://logout'; 'ok'");
        evaluate(outside->webView(), QStringLiteral("location.href = '%1'; 'ok'").arg(site("/cfloanmoney/show")));
        evaluate(outside->webView(), "location.href = 'hvtillwick://jump/help'; 'ok'");
        // A last navigation that may load shows the ones before it have been decided.
        evaluate(outside->webView(), "location.href = '/page2.html'; 'ok'");
        QTRY_COMPARE_WITH_TIMEOUT(outside->webView()->url().path(), QString("/page2.html"), kLoadMs);
        QCOMPARE(ticket(), m_ticket);
        QCOMPARE(m_tabs->selectedIndex(), 1);
        QCOMPARE(stack(1)->topViewController(), outside);
        QVERIFY(m_sandbox.requestsTo("/cfloanmoney/show").isEmpty());
    }

    // An own frame of an own page uses the bridge as the page does (what an outside frame tries is
    // refused: tst_web_bridge_trust); a frame's own page never becomes the container's.
    void ownFrameUsesTheBridge() {
        QPointer<WebViewController> page = openOn(1, site("/bridge/"));
        QVERIFY(waitLoaded(page));
        const QString before = page->URL();
        evaluate(page->webView(), "frames[0].location.href = '/help/faq/'; 'ok'");
        QTRY_VERIFY_WITH_TIMEOUT(!m_sandbox.requestsTo("/help/faq/").isEmpty(), kLoadMs);
        QCOMPARE(page->URL(), before);
        QCOMPARE(stack(1)->topViewController(), page.data());

        evaluate(page->webView(), "frames[0].location.href = 'hvtillwick://financing'; 'ok'");
        QTRY_COMPARE_WITH_TIMEOUT(m_tabs->selectedIndex(), 0, kLoadMs);
        QCOMPARE(stack(1)->viewControllers().size(), 1);
        QCOMPARE(ticket(), m_ticket);
    }

    void homePathsSelectTheHomeTabWithoutLoading() {
        WebViewController* page = openOn(1, site("/bridge/"));
        QVERIFY(page);
        QVERIFY(clickElement(page->webView(), "home"));
        QTRY_COMPARE_WITH_TIMEOUT(m_tabs->selectedIndex(), 0, kLoadMs);
        QVERIFY(m_sandbox.requestsTo("/cfloanmoney/show").isEmpty());
    }

    void helpCenterSelectsTheHelpTabAndLoads() {
        QPointer<WebViewController> home = openOn(0, site("/bridge/"));
        QVERIFY(home);
        QVERIFY(clickElement(home->webView(), "helpCenter"));
        QTRY_COMPARE_WITH_TIMEOUT(m_tabs->selectedIndex(), 2, kLoadMs);
        QCOMPARE(stack(0)->viewControllers().size(), 1); // the tab switch pops the home stack

        // A page the switch leaves in place loads the help centre itself.
        WebViewController* onHelp = openOn(2, site("/bridge/"));
        QVERIFY(onHelp);
        QVERIFY(clickElement(onHelp->webView(), "helpCenter"));
        QTRY_COMPARE_WITH_TIMEOUT(onHelp->webView()->url().path(), QString("/help/help-center"), kLoadMs);
        QCOMPARE(stack(2)->topViewController(), onHelp);
    }

    void rechargeGetsACloseButton() {
        WebViewController* page = openOn(0, site("/bridge/"));
        QVERIFY(page);
        QVERIFY(clickElement(page->webView(), "recharge"));
        QTRY_COMPARE_WITH_TIMEOUT(page->webView()->url().path(), QString("/cfconsumeraccount/recharge"), kLoadMs);
        QWidget* close = stack(0)->navigationBar()->rightView();
        QVERIFY(close);
        QTest::mouseClick(close, Qt::LeftButton);
        QCOMPARE(stack(0)->viewControllers().size(), 1);
    }

    void vrealnameOnTheHomeTabSelectsTheAccountTab() {
        WebViewController* page = openOn(0, site("/bridge/"));
        QVERIFY(page);
        QVERIFY(clickElement(page->webView(), "vrealname"));
        QTRY_COMPARE_WITH_TIMEOUT(m_tabs->selectedIndex(), 1, kLoadMs);
        QVERIFY(!JSInteractionClass::vrealnameFlag());
    }

    void vrealnameElsewhereOpensAClosablePage() {
        WebViewController* page = openOn(1, site("/bridge/"));
        QVERIFY(page);
        QVERIFY(clickElement(page->webView(), "vrealname"));
        QTRY_COMPARE_WITH_TIMEOUT(stack(1)->viewControllers().size(), 3, kLoadMs);
        auto* opened = qobject_cast<WebViewController*>(stack(1)->topViewController());
        QVERIFY(opened);
        QVERIFY(waitLoaded(opened));
        QCOMPARE(opened->webView()->url().path(), QString("/vrealname"));
        QCOMPARE(page->webView()->url().path(), QString("/bridge/"));
        QVERIFY(!JSInteractionClass::vrealnameFlag());
        QWidget* close = stack(1)->navigationBar()->rightView();
        QVERIFY(close);
        QTest::mouseClick(close, Qt::LeftButton);
        QCOMPARE(m_tabs->selectedIndex(), 0);
        QCOMPARE(stack(1)->viewControllers().size(), 1);
    }
};

VEXLO_WEB_TEST_MAIN(TestWebBridge)

#include "tst_web_bridge.moc"
