// The bridge's "jump/about", "jump/feedback" and "jump/pwdManage" from a page of the site: the account tab is
// selected and the screen pushed on its stack; without a ticket the login screen comes first.
#include "about/AboutViewController.h"
#include "feedback/FeedbackViewController.h"
#include "security/PwdManageViewController.h"
#include "support/WebFixture.h"
#include "web/AccountViewController.h"
#include "web/HelpViewController.h"

#include <QApplication>
#include <QtTest>

using namespace vexlo;
using platform::NavigationController;
using platform::ViewController;

// Each data row gets a fresh three-tab shell whose login hook only counts calls. It then opens the
// bridge page on the home tab, clicks the element named by the action, and checks which screen
// ends up on top of the account tab's stack.
class TestWebJumpScreens : public QObject, test::WebFixture {
    Q_OBJECT
private:
    // Login presentations seen in the current row. It is reset before every row, so a row without
    // a ticket can expect exactly one.
    int m_loginShown = 0;

    // The tabs are a bare home controller (0), the account tab (1) and the help tab (2). The hooks
    // let the bridge find this tab bar and replace presenting a login screen with the counter.
    void buildShell() {
        setTabs({new ViewController, new AccountViewController, new HelpViewController});
        WebTabBarHooks::Hooks hooks;
        hooks.tabBarController = [this] { return m_tabs.data(); };
        hooks.presentLoginViewController = [this] { ++m_loginShown; };
        WebTabBarHooks::install(hooks);
    }

private slots:
    void initTestCase() { startWeb({.ticketPhone = "13800000031"}); }
    void cleanupTestCase() { stopWeb(); }

    // Runs before every data row. The rebuilt shell leaves the account stack holding only its
    // root, which the later size check of 2 relies on.
    void init() {
        m_loginShown = 0;
        buildShell();
    }

    void jumpOpensTheScreenOnTheAccountTab_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("withTicket");
        QTest::newRow("about, logged in") << "about" << true;
        QTest::newRow("feedback, logged in") << "feedback" << true;
        QTest::newRow("about, no ticket: login first") << "about" << false;
        QTest::newRow("feedback, no ticket: login first") << "feedback" << false;
        QTest::newRow("security, logged in") << "pwdManage" << true;
        QTest::newRow("security, no ticket: login first") << "pwdManage" << false;
    }

    void jumpOpensTheScreenOnTheAccountTab() {
        QFETCH(QString, action);
        QFETCH(bool, withTicket);
        // The stored ticket decides whether the login hook is reached before the screen is pushed.
        if (withTicket)
            UserInfoModel::defaultUser()->setUserPPU(m_ticket);
        else
            UserInfoModel::defaultUser()->removeUserPPU();
        // A page of the home tab asks for the screen.
        m_tabs->setSelectedIndex(0);
        WebViewController* page =
            WebViewController::openWebViewWithURL(site("/bridge/"), stack(0)->topViewController());
        QVERIFY(page);
        // Clicks only once the page is past its first request, so the bridge element is there to
        // be clicked.
        QTRY_VERIFY_WITH_TIMEOUT(!page->isFirstRequest(), test::kPageLoadMs);
        QVERIFY(test::clickElement(page->webView(), action));

        QTRY_COMPARE_WITH_TIMEOUT(m_tabs->selectedIndex(), 1, test::kPageLoadMs);
        if (action == QLatin1String("about"))
            QTRY_VERIFY(qobject_cast<AboutViewController*>(stack(1)->topViewController()));
        else if (action == QLatin1String("pwdManage"))
            QTRY_VERIFY(qobject_cast<PwdManageViewController*>(stack(1)->topViewController()));
        else
            QTRY_VERIFY(qobject_cast<FeedbackViewController*>(stack(1)->topViewController()));
        // The account root plus the one pushed screen. The counted login is never pushed, so the
        // size is 2 in both ticket cases.
        QCOMPARE(stack(1)->viewControllers().size(), 2);
        QCOMPARE(m_loginShown, withTicket ? 0 : 1);
        QVERIFY(m_tabs->isTabBarHidden());
    }
};

VEXLO_TEST_MAIN(TestWebJumpScreens)
#include "tst_web_jump_screens.moc"
