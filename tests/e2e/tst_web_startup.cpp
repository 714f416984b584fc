// Start-up against the sandbox: the launch screen first, the tab bar after the zero-delay hop, the
// web user agent registered (not stored) with its suffix once; and the real executable reaching its
// home page. The delegate registers the user agent without starting the web engine.
#include "home/ManageMoneyViewController.h"
#include "platform/core/Analytics.h"
#include "platform/core/Defaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/web/WebUserAgent.h"
#include "shell/AppDelegate.h"
#include "shell/TKTabBarController.h"
#include "shell/WelcomeViewController.h"
#include "support/SandboxProcess.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

using namespace vexlo;

class TestStartup : public QObject {
    Q_OBJECT
private:
    test::SandboxProcess m_sandbox;

private slots:
    void initTestCase() { QVERIFY(m_sandbox.start()); }

    // A finished launch's window lets its controllers go through the main queue.
    void cleanup() { test::drainPostedEvents(); }

    void launchShowsTheWelcomeScreenThenTheTabBar() {
        AppDelegate delegate;
        QSignalSpy becameRoot(&delegate, &AppDelegate::tabBarBecameRoot);
        QSignalSpy continued(&delegate, &AppDelegate::launchContinued);
        QVERIFY(delegate.didFinishLaunchingWithOptions({}));

        WelcomeViewController* welcome = delegate.welcome();
        QVERIFY(welcome);
        QCOMPARE(delegate.window()->rootViewController(), welcome);
        QVERIFY(delegate.window()->isVisible());
        QVERIFY(!welcome->imageView()->pixmap().isNull()); // the launch picture for 667 points
        QVERIFY(welcome->canDisappear());
        QCOMPARE(becameRoot.size(), 0);

        QTRY_COMPARE(becameRoot.size(), 1);
        TKTabBarController* tabBar = TKTabBarController::current();
        QVERIFY(tabBar);
        QCOMPARE(delegate.window()->rootViewController(), tabBar);
        QCOMPARE(tabBar->view()->geometry(), delegate.window()->rect());
        QCOMPARE(continued.size(), 1);
        QCOMPARE(tabBar->selectedIndex(), 0);
        QVERIFY(platform::Analytics::isStarted());

        // The version check and the home page went out.
        QTRY_VERIFY(!m_sandbox.requestsTo("/api/lastVersion").isEmpty());
        QTRY_VERIFY(!m_sandbox.requestsTo("/api/cfloanmoney/show").isEmpty());
        auto* home = qobject_cast<ManageMoneyViewController*>(
            qobject_cast<platform::NavigationController*>(tabBar->viewControllers().first())
                ->viewControllers()
                .first());
        QVERIFY(home);
        QTRY_VERIFY(!home->cellNameArray().isEmpty());
        // Asked for once, while the keyring was: the home took that answer.
        QCOMPARE(m_sandbox.requestsTo("/api/cfloanmoney/show").size(), 1);
        QCOMPARE(m_sandbox.requestsTo("/api/lastVersion").size(), 1);
    }

    void userAgentIsARegisteredDefaultWithTheSuffixOnce() {
        for (int launch = 0; launch < 2; ++launch) {
            AppDelegate delegate;
            QVERIFY(delegate.didFinishLaunchingWithOptions({}));
            const QString agent = platform::Defaults::value(AppDelegate::kUserAgentKey).toString();
            QVERIFY2(agent.endsWith(";vexlo_app"), qPrintable(agent));
            QCOMPARE(agent.count(";vexlo_app"), 1);
            QCOMPARE(platform::WebUserAgent::install(), agent);
            // Registered, never written.
            QVERIFY(!platform::Defaults::contains(AppDelegate::kUserAgentKey));
            QFile stored(platform::Defaults::fileName());
            if (stored.open(QIODevice::ReadOnly))
                QVERIFY(!stored.readAll().contains("vexlo_app"));
        }
    }

    // The executable itself: marks in order and a clean exit once the home page is shown.
    void executableReachesItsHomePage() {
        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VEXLO_PORT", QString::number(m_sandbox.port()));
        env.insert("VEXLO_EXTRA_CA", m_sandbox.caFile());
        app.setProcessEnvironment(env);
        app.start(VEXLO_APP_BIN, {"--marks", "--quit-when-ready"});
        QVERIFY2(app.waitForFinished(60000), "the app did not quit by itself");
        const QString out = QString::fromUtf8(app.readAllStandardOutput());
        const QString err = QString::fromUtf8(app.readAllStandardError());
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        // No warning of our own making, at start or at exit.
        QVERIFY2(!err.contains(QLatin1String("QObject::connect")), qPrintable(err));
        QCOMPARE(app.exitCode(), 0);
        const qsizetype tabbar = out.indexOf("mark tabbar ");
        const qsizetype ready = out.indexOf("mark home_ready ");
        QVERIFY2(tabbar >= 0 && ready > tabbar, qPrintable(out));
    }
};

VEXLO_TEST_MAIN(TestStartup)
#include "tst_web_startup.moc"
