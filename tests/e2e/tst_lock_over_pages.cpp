// Pages under the launch's pattern prompt, with the real keyring: what a page's own script asks for
// may change the screens underneath (a tab switch), but nothing it asks for appears above the lock.
#include "base/session/UserInfoModel.h"
#include "platform/core/SecureStore.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "security/VXLockViewController.h"
#include "shell/AppDelegate.h"
#include "shell/TKTabBarController.h"
#include "support/SandboxProcess.h"
#include "support/TestSupport.h"
#include "support/WebPage.h"
#include "web/WebViewController.h"

#include <QSignalSpy>
#include <QtTest>

using namespace vexlo;

namespace {

constexpr int kLoadMs = test::kPageLoadMs;

platform::NavigationController* stackAt(int tab) {
    TKTabBarController* tabs = TKTabBarController::current();
    return tabs ? qobject_cast<platform::NavigationController*>(tabs->viewControllers().value(tab)) : nullptr;
}

VXLockViewController* lock() {
    return VXLockViewController::existing();
}

} // namespace

class TestLockOverPages : public QObject {
    Q_OBJECT
    test::SandboxProcess m_sandbox;
    std::unique_ptr<AppDelegate> m_delegate;

    QString site(const QString& path) const { return m_sandbox.url(QStringLiteral("www.vexlo.localhost"), path); }

    // The lock's stack is the topmost thing shown on the window (tips aside).
    bool lockOnTop() const {
        if (!lock() || !lock()->isShown() || !lock()->navigationController())
            return false;
        QWidget* lockView = lock()->navigationController()->view();
        const QObjectList children = m_delegate->window()->children();
        for (auto it = children.crbegin(); it != children.crend(); ++it) {
            auto* widget = qobject_cast<QWidget*>(*it);
            if (!widget || !widget->isVisible() || widget->objectName() == QLatin1String("TipHud"))
                continue;
            return widget == lockView;
        }
        return false;
    }

private slots:
    void initTestCase() {
        platform::SecureStore::useKeychainBackend();
        QVERIFY(m_sandbox.start());
        const QString ticket = m_sandbox.makeTicket(QStringLiteral("13800000091"), QStringLiteral("abc12345"));
        QVERIFY(!ticket.isEmpty());
        bool answered = false;
        UserInfoModel::defaultUser()->setUserPPU(ticket, [&](bool) { answered = true; });
        QTRY_VERIFY_WITH_TIMEOUT(answered, kLoadMs);
        platform::SecureStore::forgetLoaded();

        m_delegate = std::make_unique<AppDelegate>();
        QSignalSpy continued(m_delegate.get(), &AppDelegate::launchContinued);
        QVERIFY(m_delegate->didFinishLaunchingWithOptions({}));
        QVERIFY(continued.wait(kLoadMs));
        // Signed in with no pattern: the launch asks for one.
        QTRY_VERIFY_WITH_TIMEOUT(lock() && lock()->isShown() && lock()->isSettingPassword(), kLoadMs);
    }

    // A tab switched to loads its root page, whose own path selects that tab again and pops the
    // other stacks when it arrives: each case starts once it has, so it cannot close the next page.
    void cleanup() {
        for (int tab = 1; tab <= 2; ++tab) {
            auto* root = qobject_cast<WebViewController*>(stackAt(tab)->viewControllers().first());
            if (root && root->isViewLoaded() && !root->URL().isEmpty())
                QTRY_VERIFY_WITH_TIMEOUT(!root->isFirstRequest(), kLoadMs);
        }
    }

    void cleanupTestCase() {
        if (lock() && lock()->isShown())
            lock()->dismissViewController();
        m_delegate.reset();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A page on the home tab, then its own script (no user could touch it under the lock).
    void pageActionsUnderThePrompt_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("element");
        QTest::addColumn<int>("tab");
        QTest::newRow("bridge account action") << "/bridge/"
                                               << "account" << 1;
        QTest::newRow("bridge security screen") << "/bridge/"
                                                << "pwdManage" << 1;
        // The page is answered as if the user had cancelled.
        QTest::newRow("bridge share sheet") << "/share/"
                                            << "shareTo" << 0;
        QTest::newRow("site path of the help tab") << "/help/help-center" << QString() << 2;
    }
    void pageActionsUnderThePrompt() {
        QFETCH(QString, path);
        QFETCH(QString, element);
        QFETCH(int, tab);
        TKTabBarController::tkTabBarControllerToManageMoneyController();
        platform::NavigationController* home = stackAt(0);
        QVERIFY(home);
        QPointer<WebViewController> page =
            WebViewController::openWebViewWithURL(site(path), home->viewControllers().first());
        QVERIFY(page);
        if (!element.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(page && !page->isFirstRequest(), kLoadMs);
            page->webView()->evaluateJavaScript(QStringLiteral("document.getElementById('%1').click()").arg(element),
                                                nullptr);
        }
        if (element.startsWith(QLatin1String("share")))
            QTRY_COMPARE_WITH_TIMEOUT(page->webView()->title(), QStringLiteral(R"(answered:["",0])"), kLoadMs);
        QTRY_COMPARE_WITH_TIMEOUT(TKTabBarController::current()->selectedIndex(), tab, kLoadMs);
        QVERIFY(test::drainPostedEvents());
        QVERIFY(lockOnTop());
        QVERIFY(!m_delegate->window()->findChild<QWidget*>(QStringLiteral("shareSheet")));
        QVERIFY(lock()->isSettingPassword());
    }
};

VEXLO_WEB_TEST_MAIN(TestLockOverPages)
#include "tst_lock_over_pages.moc"
