// The web engine stays off through a home-tab launch: no helper process, yet the "UserAgent" default
// is registered with its suffix once. The first web view starts the engine, which then sends that
// agent and holds the cookies set before it started.
#include "home/ManageMoneyViewController.h"
#include "platform/core/AppConfig.h"
#include "platform/core/CookieStore.h"
#include "platform/core/Defaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/web/WebEngineStart.h"
#include "platform/web/WebUserAgent.h"
#include "platform/web/WebView.h"
#include "shell/AppDelegate.h"
#include "shell/TKTabBarController.h"
#include "support/SandboxProcess.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QNetworkCookie>
#include <QSignalSpy>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <QtTest>

#include <unistd.h>

using namespace vexlo;

namespace {

// Child processes of this one whose name says they are the engine's helpers.
int engineHelpers() {
    int count = 0;
    const QString self = QString::number(getpid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QString line = QString::fromLocal8Bit(stat.readAll());
        // "pid (comm) state ppid ..."; the name may hold spaces, so read from the last parenthesis.
        const qsizetype close = line.lastIndexOf(QLatin1Char(')'));
        const QStringList rest = line.mid(close + 2).split(QLatin1Char(' '));
        const QString name = line.mid(line.indexOf(QLatin1Char('(')) + 1, close - line.indexOf(QLatin1Char('(')) - 1);
        if (rest.value(1) == self && name.startsWith(QLatin1String("QtWebEngine")))
            ++count;
    }
    return count;
}

} // namespace

class TestLazyEngine : public QObject {
    Q_OBJECT
private:
    test::SandboxProcess m_sandbox;

private slots:
    void initTestCase() { QVERIFY(m_sandbox.start()); }

    void homeLaunchLeavesTheEngineOffUntilTheFirstWebView() {
        AppDelegate delegate;
        QSignalSpy becameRoot(&delegate, &AppDelegate::tabBarBecameRoot);
        QVERIFY(delegate.didFinishLaunchingWithOptions({}));
        QTRY_COMPARE(becameRoot.size(), 1);
        auto* home = qobject_cast<ManageMoneyViewController*>(
            qobject_cast<platform::NavigationController*>(TKTabBarController::current()->viewControllers().first())
                ->viewControllers()
                .first());
        QVERIFY(home);
        QTRY_VERIFY(!home->cellNameArray().isEmpty());

        QVERIFY(!platform::WebEngineStart::hasStarted());
        QCOMPARE(engineHelpers(), 0);
        const QString agent = platform::Defaults::value(AppDelegate::kUserAgentKey).toString();
        QVERIFY2(agent.endsWith(";vexlo_app"), qPrintable(agent));
        QCOMPARE(agent.count(";vexlo_app"), 1);
        QVERIFY(agent.startsWith("Mozilla/5.0"));

        // A cookie set while the engine is off.
        QNetworkCookie early("early", "1");
        early.setDomain(platform::AppConfig::cookieDomain());
        QVERIFY(platform::CookieStore::setCookie(early));
        QCOMPARE(engineHelpers(), 0);

        // The first web view brings the engine up with all of it, once the turn that made it is over
        // (so whatever that turn changed is painted first).
        platform::WebView view;
        QVERIFY(!platform::WebEngineStart::hasStarted());
        QTRY_VERIFY(platform::WebEngineStart::hasStarted());
        QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
        QCOMPARE(profile->httpUserAgent(), platform::Defaults::value(AppDelegate::kUserAgentKey).toString());
        // Worked out right before the engine ran: nothing had to change.
        QCOMPARE(profile->httpUserAgent(), agent);
        QCOMPARE(platform::WebUserAgent::install(), agent);

        QSet<QByteArray> engineCookies;
        connect(profile->cookieStore(), &QWebEngineCookieStore::cookieAdded, this,
                [&](const QNetworkCookie& c) { engineCookies.insert(c.name()); });
        QSignalSpy loaded(&view, &platform::WebView::loadFinished);
        view.load(QUrl(platform::AppConfig::webBaseUrl() + QStringLiteral("/help/help-center")));
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 30000);
        profile->cookieStore()->loadAllCookies();
        QTRY_VERIFY(engineCookies.contains("early"));
        QTRY_VERIFY(engineHelpers() > 0);
    }
};

VEXLO_TEST_MAIN(TestLazyEngine)
#include "tst_web_lazy_engine.moc"
