// What the README's "Try it" walks, as a user does it, against a sandbox with the demo account and
// the real keyring: a product's "立即购买" asks a signed-out user to log in; signed in with the demo
// account it opens the recharge page with its "关闭"; "账户安全" on the asset page opens the security
// screen; "退出登录" there signs out.
#include "account/LoginSequence.h"
#include "account/LoginViewController.h"
#include "base/session/LockRecords.h"
#include "base/session/UserInfoModel.h"
#include "base/uikit/ShowTipManager.h"
#include "home/ManageMoneyViewController.h"
#include "home/ProductCell.h"
#include "platform/core/SecureStore.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/web/WebCookieSink.h"
#include "platform/web/WebUserAgent.h"
#include "platform/web/WebView.h"
#include "security/PwdManageViewController.h"
#include "security/VXLockView.h"
#include "security/VXLockViewController.h"
#include "shell/TKTabBarController.h"
#include "support/SandboxProcess.h"
#include "support/TestSupport.h"
#include "support/WebPage.h"
#include "web/AccountViewController.h"
#include "web/WebViewController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QtTest>

using namespace vexlo;

namespace {

constexpr int kWaitMs = test::kPageLoadMs;

} // namespace

class WebDemoJourneyTest : public QObject {
    Q_OBJECT
    test::SandboxProcess m_sandbox;
    std::unique_ptr<platform::PhoneWindow> m_window;
    QPointer<TKTabBarController> m_tabs;

    platform::NavigationController* stack(int tab) const {
        return qobject_cast<platform::NavigationController*>(m_tabs->viewControllers().at(tab));
    }

    LoginViewController* presentedLogin() const {
        auto* navigation = qobject_cast<platform::NavigationController*>(m_tabs->presentedViewController());
        return navigation && !navigation->viewControllers().isEmpty()
                   ? qobject_cast<LoginViewController*>(navigation->viewControllers().first())
                   : nullptr;
    }

    // The first product's "立即购买" on the home screen: its detail page, loaded.
    WebViewController* openFirstProduct() {
        stack(0)->popToRootViewController(false);
        m_tabs->setSelectedIndex(0);
        auto* home = qobject_cast<ManageMoneyViewController*>(stack(0)->viewControllers().first());
        if (!home)
            return nullptr;
        ProductCell* product = nullptr;
        test::waitUntil(
            [&] {
                const auto& plan = home->cellNameArray();
                for (int s = 0; s < plan.size() && !product; ++s) {
                    const int r = int(plan[s].indexOf(ManageMoneyViewController::kProductCell));
                    if (r >= 0) {
                        home->scrollToRow(s, r);
                        product = qobject_cast<ProductCell*>(home->cellAt(s, r));
                    }
                }
                return product != nullptr;
            },
            kWaitMs);
        if (!product || !product->productBuyButton->isVisible())
            return nullptr;
        QTest::mouseClick(product->productBuyButton, Qt::LeftButton);
        auto* page = qobject_cast<WebViewController*>(stack(0)->topViewController());
        const QPointer<WebViewController> guard(page);
        if (!page || !test::waitUntil([&] { return guard && !guard->isFirstRequest(); }, kWaitMs))
            return nullptr;
        return page;
    }

    static void typeInto(QLineEdit* field, const QString& text) {
        QTest::mouseClick(field, Qt::LeftButton);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }

    // A first login on this machine asks for a pattern: drawn twice, as the README says.
    void setPatternWhenAsked() {
        QTRY_VERIFY_WITH_TIMEOUT(VXLockViewController::existing() && VXLockViewController::existing()->isShown() &&
                                     VXLockViewController::existing()->isSettingPassword(),
                                 kWaitMs);
        VXLockView* grid = VXLockViewController::existing()->lockView;
        for (int round = 0; round < 2; ++round) {
            const QList<int> tags{0, 1, 2, 4};
            for (int i = 0; i < tags.size(); ++i) {
                const QPointF p = grid->pointFrame(tags[i]).center();
                QMouseEvent event(i == 0 ? QEvent::MouseButtonPress : QEvent::MouseMove, p, grid->mapToGlobal(p),
                                  i == 0 ? Qt::LeftButton : Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(grid, &event);
            }
            const QPointF last = grid->pointFrame(4).center();
            QMouseEvent release(QEvent::MouseButtonRelease, last, grid->mapToGlobal(last), Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            QApplication::sendEvent(grid, &release);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!m_tabs->presentedViewController(), kWaitMs);
    }

    static QString keyringTicket() {
        platform::SecureStore::forgetLoaded();
        bool loaded = false;
        platform::SecureStore::preload({QStringLiteral("ppu")}, [&loaded] { loaded = true; });
        test::waitUntil([&loaded] { return loaded; }, kWaitMs);
        return platform::SecureStore::value(QStringLiteral("ppu"));
    }

private slots:
    void initTestCase() {
        platform::SecureStore::useKeychainBackend();
        QVERIFY(m_sandbox.start(test::SandboxProcess::Seed::DemoUser));
        QVERIFY(!m_sandbox.demoPhone().isEmpty());
        ShowTipManager::installRequestHooks();
        platform::WebCookieSink::install();
        platform::WebUserAgent::install();
        UserInfoModel::clearUserLoginInfoPPUAndCookie();
        UserInfoModel::defaultUser()->setUserPhoneNumber(m_sandbox.demoPhone());
        LockRecords::remove();
        m_window = std::make_unique<platform::PhoneWindow>();
        m_tabs = new TKTabBarController;
        TKTabBarController::setCurrent(m_tabs);
        m_window->setRootViewController(m_tabs);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanupTestCase() {
        m_window->setRootViewController(nullptr);
        m_window.reset();
        test::drainPostedEvents();
    }

    // The steps depend on each other, as a person's do: one test, in the README's order.
    void buyThenSignInThenBuyThenSecurity() {
        // Signed out, "立即购买" on the product's page presents the login screen; the page stays.
        WebViewController* product = openFirstProduct();
        QVERIFY(product);
        QVERIFY(product->URL().contains(QLatin1String("/product/detail/")));
        QVERIFY(test::clickElement(product->webView(), QStringLiteral("buy")));
        QTRY_VERIFY_WITH_TIMEOUT(presentedLogin(), kWaitMs);
        QCOMPARE(stack(0)->topViewController(), product);

        // The demo account of the sandbox's banner signs in; the ticket goes to the keyring.
        LoginViewController* login = presentedLogin();
        typeInto(login->userNameLabel, m_sandbox.demoPhone());
        typeInto(login->passwordLabel, m_sandbox.demoPassword());
        QSignalSpy finished(LoginSequence::instance(), &LoginSequence::loginFinished);
        QTest::mouseClick(login->loginButton, Qt::LeftButton);
        QVERIFY(finished.wait(kWaitMs));
        setPatternWhenAsked();
        const QString ticket = UserInfoModel::defaultUser()->userPPU();
        QVERIFY(!ticket.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(keyringTicket(), ticket, kWaitMs);

        // Signed in, the same button opens the recharge page, which "关闭" leaves. The page the login
        // screen covered knows: closing the gesture screen reloads the page on top of the home tab.
        QCOMPARE(stack(0)->topViewController(), product);
        const auto settled = [&] {
            return !product->webView()->isLoading() &&
                   test::evaluate(product->webView(), QStringLiteral("document.getElementById('buy').href"))
                       .endsWith(QLatin1String("/cfconsumeraccount/recharge"));
        };
        QTRY_VERIFY_WITH_TIMEOUT(settled(), kWaitMs);
        // Whatever the sign-in still had queued has run: the tap below meets the page it checks.
        QVERIFY(test::drainPostedEvents());
        QTRY_VERIFY_WITH_TIMEOUT(settled(), kWaitMs);
        QVERIFY(test::clickElement(product->webView(), QStringLiteral("buy")));
        QTRY_COMPARE_WITH_TIMEOUT(product->webView()->url().path(), QStringLiteral("/cfconsumeraccount/recharge"),
                                  kWaitMs);
        QVERIFY(!presentedLogin());
        auto* close = qobject_cast<QAbstractButton*>(stack(0)->navigationBar()->rightView());
        QVERIFY(close);
        QCOMPARE(close->text(), QStringLiteral("关闭"));
        QTest::mouseClick(close, Qt::LeftButton);
        QCOMPARE(stack(0)->viewControllers().size(), 1);

        // The asset page names the demo account; its "账户安全" opens the security screen.
        m_tabs->setSelectedIndex(1);
        auto* account = qobject_cast<AccountViewController*>(stack(1)->viewControllers().first());
        QVERIFY(account);
        QTRY_COMPARE_WITH_TIMEOUT(
            test::evaluate(account->webView(), QStringLiteral("document.getElementById('owner') ? "
                                                              "document.getElementById('owner').textContent : ''")),
            m_sandbox.demoPhone(), kWaitMs);
        QVERIFY(test::clickElement(account->webView(), QStringLiteral("pwdManage")));
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<PwdManageViewController*>(stack(1)->topViewController()), kWaitMs);
        QCOMPARE(m_tabs->selectedIndex(), 1);

        // "退出登录" signs out, and the page then offers "登录" (turned by its callback, or loaded again).
        // Shown again, the signed-in asset page loads afresh: the click waits for that page.
        QSignalSpy reloaded(account->webView(), &platform::WebView::loadFinished);
        stack(1)->popToRootViewController(false);
        QTRY_VERIFY_WITH_TIMEOUT(!reloaded.isEmpty(), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!account->webView()->isLoading(), kWaitMs);
        QVERIFY(test::clickElement(account->webView(), QStringLiteral("logout")));
        QTRY_VERIFY_WITH_TIMEOUT(UserInfoModel::defaultUser()->userPPU().isEmpty(), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(
            test::evaluate(account->webView(), QStringLiteral("String(document.getElementById('login') &&"
                                                              " document.getElementById('login').getClientRects()"
                                                              ".length)")),
            QStringLiteral("1"), kWaitMs);
    }
};

VEXLO_WEB_TEST_MAIN(WebDemoJourneyTest)
#include "tst_web_demo_journey.moc"
