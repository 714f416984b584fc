// The root tab bar: the analytics event of a user's tap, the class methods that switch tabs and pop
// their stacks, and the reload of a page pushed on the home tab. The account and help tabs are web
// containers, so selecting them starts the web engine.
#include "home/ManageMoneyViewController.h"
#include "platform/core/Analytics.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/TabBar.h"
#include "shell/TKTabBarController.h"
#include "support/SandboxProcess.h"
#include "support/TestSupport.h"
#include "web/AccountViewController.h"
#include "web/HelpViewController.h"
#include "web/WebViewController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QtTest>

using namespace vexlo;
using platform::NavigationController;
using platform::ViewController;

// init gives each test a new PhoneWindow whose root is a new TKTabBarController, made current so
// that the static class methods act on it. The sandbox server is started once and serves every
// page the web tabs and pushed pages request.
class TestTabBar : public QObject {
    Q_OBJECT
private:
    test::SandboxProcess m_sandbox;
    std::unique_ptr<platform::PhoneWindow> m_window;
    // QPointer goes null if the tab bar is deleted elsewhere, instead of dangling.
    QPointer<TKTabBarController> m_tabBar;

    // value() yields nullptr for an index out of range, and qobject_cast of null stays null. A tab
    // that is not a NavigationController gives null too.
    NavigationController* stack(int index) const {
        return qobject_cast<NavigationController*>(m_tabBar->viewControllers().value(index));
    }

    QString site(const QString& path) const { return m_sandbox.url("www.vexlo.localhost", path); }

private slots:
    void initTestCase() { QVERIFY(m_sandbox.start()); }

    // The events are processed before clearing, so whatever setup records is not counted by a
    // test.
    void init() {
        m_window = std::make_unique<platform::PhoneWindow>();
        m_window->show();
        m_tabBar = new TKTabBarController;
        TKTabBarController::setCurrent(m_tabBar);
        m_window->setRootViewController(m_tabBar);
        QCoreApplication::processEvents();
        platform::Analytics::clearRecordedEvents();
    }

    // The window is released first. Its deferred deletions then run in the drain, before the next
    // test builds a new one.
    void cleanup() {
        m_window.reset();
        test::drainPostedEvents();
    }

    void threeTabsInOrder() {
        QCOMPARE(m_tabBar->viewControllers().size(), 3);
        QVERIFY(qobject_cast<ManageMoneyViewController*>(stack(0)->viewControllers().first()));
        QVERIFY(qobject_cast<AccountViewController*>(stack(1)->viewControllers().first()));
        QVERIFY(qobject_cast<HelpViewController*>(stack(2)->viewControllers().first()));
        const QStringList titles{"理财", "帐户", "帮助"};
        for (int i = 0; i < 3; ++i)
            QCOMPARE(m_tabBar->tabBar()->button(i)->text(), titles[i]);
        QCOMPARE(m_tabBar->selectedIndex(), 0);
    }

    // Only a tap on a tab button records an event. The three class methods and setSelectedIndex
    // record none, while two later taps record one event each, in tap order.
    void userTapRecordsItsEventOnceAndCodeSelectionNothing() {
        QAbstractButton* account = m_tabBar->tabBar()->button(1);
        QVERIFY(account);
        QTest::mouseClick(account, Qt::LeftButton);
        QCOMPARE(m_tabBar->selectedIndex(), 1);
        QCOMPARE(platform::Analytics::recordedEvents(), QStringList{"tabbar_zhanghao"});

        platform::Analytics::clearRecordedEvents();
        TKTabBarController::tkTabBarControllerToManageMoneyController();
        TKTabBarController::tkTabBarControllerToAccountController();
        TKTabBarController::tkTabBarControllerToHelpViewController();
        m_tabBar->setSelectedIndex(0);
        QCOMPARE(m_tabBar->selectedIndex(), 0);
        QVERIFY(platform::Analytics::recordedEvents().isEmpty());

        QTest::mouseClick(m_tabBar->tabBar()->button(2), Qt::LeftButton);
        QTest::mouseClick(m_tabBar->tabBar()->button(0), Qt::LeftButton);
        QCOMPARE(platform::Analytics::recordedEvents(), (QStringList{"tabbar_bangzhu", "tabbar_licai"}));
    }

    void toHelpPopsHomeAndAccountButKeepsHelp() {
        // Each tab is selected before its push, leaving all three stacks two deep.
        for (int i = 0; i < 3; ++i) {
            m_tabBar->setSelectedIndex(i);
            stack(i)->pushViewController(new ViewController, false);
            QCOMPARE(stack(i)->viewControllers().size(), 2);
        }
        m_tabBar->setSelectedIndex(0);

        // Going to help pops home and account to their roots and keeps help's pushed page. Going
        // back home later still leaves help's stack alone.
        TKTabBarController::tkTabBarControllerToHelpViewController();
        QCOMPARE(m_tabBar->selectedIndex(), 2);
        QCOMPARE(stack(0)->viewControllers().size(), 1);
        QCOMPARE(stack(1)->viewControllers().size(), 1);
        QCOMPARE(stack(2)->viewControllers().size(), 2);

        TKTabBarController::tkTabBarControllerToManageMoneyController();
        QCOMPARE(m_tabBar->selectedIndex(), 0);
        QCOMPARE(stack(2)->viewControllers().size(), 2);
    }

    // startRequestUrl loads URL again: changing URL first tells a reload from nothing.
    void refreshReloadsOnlyAPushedHomePage() {
        auto* home = stack(0)->viewControllers().first();

        // Only the home screen: nothing to reload, and nothing breaks.
        TKTabBarController::refreshManageMoneyController();
        QCOMPARE(stack(0)->viewControllers().size(), 1);

        WebViewController* page = WebViewController::openWebViewWithURL(site("/help/faq/"), home);
        QVERIFY(page);
        QCOMPARE(stack(0)->topViewController(), page);
        // QTRY is used because the first load only begins once the page is shown.
        QTRY_COMPARE(page->request(), QUrl(site("/help/faq/")));

        page->setURL(site("/help/faq2/"));
        TKTabBarController::refreshManageMoneyController();
        // The request changes at once, so a plain QCOMPARE suffices. The sandbox seeing
        // /help/faq2/ proves the load really went out.
        QCOMPARE(page->request(), QUrl(site("/help/faq2/")));
        QTRY_VERIFY(!m_sandbox.requestsTo("/help/faq2/").isEmpty());
    }

    // The tab bar is made but the launch screen is still root: the key window's root decides.
    void refreshDoesNothingWhileTheLaunchScreenIsRoot() {
        // A new window with a plain root replaces the one from init. holder is the parent of the
        // tab bar, so that tab bar is deleted when the test returns.
        m_window = std::make_unique<platform::PhoneWindow>();
        m_window->show();
        m_window->setRootViewController(new ViewController);
        QObject holder;
        auto* tabBar = new TKTabBarController(&holder);
        // Making it current is what lets refresh reach this tab bar, even though the window never
        // shows it.
        TKTabBarController::setCurrent(tabBar);
        // view() builds the tab bar's view, and only after that does value(0) yield the home
        // stack.
        tabBar->view();
        auto* homeStack = qobject_cast<NavigationController*>(tabBar->viewControllers().value(0));
        QVERIFY(homeStack);
        auto* page = new WebViewController;
        page->setURL(site("/help/faq/"));
        homeStack->pushViewController(page, false);
        QCOMPARE(homeStack->viewControllers().size(), 2);
        page->view();
        const QUrl before = page->request();

        page->setURL(site("/help/faq2/"));
        TKTabBarController::refreshManageMoneyController();
        // The unchanged request shows that refresh checked the window's root and left the pushed
        // page alone.
        QCOMPARE(page->request(), before);
        m_window.reset();
    }
};

VEXLO_TEST_MAIN(TestTabBar)
#include "tst_web_tabbar.moc"
