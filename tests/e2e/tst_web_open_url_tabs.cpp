// Site paths and the bridge's "account" action that switch tabs from a page on the home tab, with the
// ticket in the real keyring: the container whose decision selects the tab is closed by it, and
// nothing may run on inside it afterwards. Run under scripts/with-keyring.
#include "base/session/UserInfoModel.h"
#include "platform/core/SecureStore.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "security/VXLockViewController.h"
#include "shell/AppDelegate.h"
#include "shell/TKTabBarController.h"
#include "support/SandboxProcess.h"
#include "support/WebPage.h"
#include "web/WebViewController.h"

#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

using namespace vexlo;

namespace {

constexpr int kLoadMs = test::kPageLoadMs;

platform::NavigationController* stackAt(int tab) {
    TKTabBarController* tabs = TKTabBarController::current();
    return tabs ? qobject_cast<platform::NavigationController*>(tabs->viewControllers().value(tab)) : nullptr;
}

} // namespace

class TestOpenUrlTabs : public QObject {
    Q_OBJECT
    test::SandboxProcess m_sandbox;
    QString m_ticket;
    std::unique_ptr<AppDelegate> m_delegate;

    QString site(const QString& path) const { return m_sandbox.url(QStringLiteral("www.vexlo.localhost"), path); }

private slots:
    void initTestCase() {
        platform::SecureStore::useKeychainBackend();
        QVERIFY(m_sandbox.start());
        m_ticket = m_sandbox.makeTicket(QStringLiteral("13800000031"), QStringLiteral("abc12345"));
        QVERIFY(!m_ticket.isEmpty());
        bool stored = false;
        bool answered = false;
        UserInfoModel::defaultUser()->setUserPPU(m_ticket, [&](bool ok) {
            stored = ok;
            answered = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(answered, kLoadMs);
        if (qEnvironmentVariableIsSet("VEXLO_IN_KEYRING"))
            QVERIFY(stored);
        // The shell loads the ticket from the keyring as a fresh launch does.
        platform::SecureStore::forgetLoaded();

        m_delegate = std::make_unique<AppDelegate>();
        QSignalSpy becameRoot(m_delegate.get(), &AppDelegate::tabBarBecameRoot);
        QSignalSpy ticketChecked(m_delegate.get(), &AppDelegate::ticketChecked);
        QVERIFY(m_delegate->didFinishLaunchingWithOptions({}));
        QVERIFY(becameRoot.wait(kLoadMs));
        QCOMPARE(UserInfoModel::defaultUser()->userPPU(), m_ticket);
        // The launch's ticket check replaces a valid ticket with the one the service hands back.
        QVERIFY(ticketChecked.count() > 0 || ticketChecked.wait(kLoadMs));
        m_ticket = UserInfoModel::defaultUser()->userPPU();
        QVERIFY(!m_ticket.isEmpty());
        // Signed in without a pattern, the launch asks for one; this user has got past it.
        QPointer<VXLockViewController> lock = VXLockViewController::existing();
        if (lock && lock->isShown()) {
            lock->dismissViewController();
            QTRY_VERIFY(!lock || !lock->isShown());
        }
    }

    void cleanupTestCase() {
        UserInfoModel::defaultUser()->removeUserPPU();
        m_delegate.reset();
        test::drainPostedEvents();
    }

    // In this process: a page pushed on the home tab, then a site path or a tap on a bridge link.
    void tabSwitchClosesTheDecidingContainer_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("tab");
        QTest::newRow("help centre path") << "/help/help-center" << QString() << 2;
        QTest::newRow("asset page path") << "/cfconsumeraccount/showzichan" << QString() << 1;
        QTest::newRow("account action from a home-tab page") << "/bridge/"
                                                             << "account" << 1;
    }
    void tabSwitchClosesTheDecidingContainer() {
        QFETCH(QString, path);
        QFETCH(QString, link);
        QFETCH(int, tab);
        TKTabBarController::tkTabBarControllerToManageMoneyController();
        platform::NavigationController* home = stackAt(0);
        QVERIFY(home);
        QPointer<WebViewController> page =
            WebViewController::openWebViewWithURL(site(path), home->viewControllers().first());
        QVERIFY(page);
        if (!link.isEmpty()) {
            QSignalSpy loaded(page->webView(), &platform::WebView::loadFinished);
            QVERIFY(loaded.wait(kLoadMs));
            QVERIFY(test::clickElement(page->webView(), link));
        }
        QTRY_COMPARE_WITH_TIMEOUT(TKTabBarController::current()->selectedIndex(), tab, kLoadMs);
        QTRY_VERIFY_WITH_TIMEOUT(page.isNull(), kLoadMs);
        QCOMPARE(home->viewControllers().size(), 1);
        // The session is untouched by the switch.
        QCOMPARE(UserInfoModel::defaultUser()->userPPU(), m_ticket);
    }

    // The executable's own entry for a page, as `vexlo --open-url` runs it.
    void executableOpensASitePath_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("help centre") << "/help/help-center";
        QTest::newRow("asset page") << "/cfconsumeraccount/showzichan";
    }
    void executableOpensASitePath() {
        QFETCH(QString, path);
        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VEXLO_PORT"), QString::number(m_sandbox.port()));
        env.insert(QStringLiteral("VEXLO_EXTRA_CA"), m_sandbox.caFile());
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(VEXLO_APP_BIN), {QStringLiteral("--marks"), QStringLiteral("--quit-when-ready"),
                                                  QStringLiteral("--open-url"), site(path)});
        QVERIFY2(app.waitForFinished(60000), "the app did not quit by itself");
        const QString out = QString::fromUtf8(app.readAllStandardOutput());
        const QString err = QString::fromUtf8(app.readAllStandardError());
        QVERIFY2(app.exitStatus() == QProcess::NormalExit, qPrintable(err.right(4000)));
        QCOMPARE(app.exitCode(), 0);
        QVERIFY2(out.contains(QLatin1String("mark web_page_closed ")), qPrintable(out));
    }
};

VEXLO_WEB_TEST_MAIN(TestOpenUrlTabs)
#include "tst_web_open_url_tabs.moc"
