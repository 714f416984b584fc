// Links and push payloads reaching the running app (in process, against the sandbox): where each
// page goes, which tab a "native" link selects, that nothing is handled before the tab bar is root,
// and that the return to the foreground is handled before the page opens.
#include "platform/core/SecureStore.h"
#include "platform/ui/Lifecycle.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/UrlOpener.h"
#include "shell/AppDelegate.h"
#include "shell/TKTabBarController.h"
#include "shell/WelcomeViewController.h"
#include "support/SandboxProcess.h"
#include "support/WebPage.h"
#include "web/WebViewController.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

using namespace vexlo;

namespace {

constexpr int kLoadMs = test::kPageLoadMs;

// Null when there is no current tab bar, or when index is past the end (value() gives a default
// pointer, which the cast keeps null).
platform::NavigationController* tabStack(int index) {
    TKTabBarController* tabBar = TKTabBarController::current();
    return tabBar ? qobject_cast<platform::NavigationController*>(tabBar->viewControllers().value(index)) : nullptr;
}

// Null unless the home tab's top is a web page. After resetShell the root is not one, so a
// non-null result means a page was pushed.
WebViewController* homeTop() {
    platform::NavigationController* home = tabStack(0);
    return home ? qobject_cast<WebViewController*>(home->topViewController()) : nullptr;
}

// Encodes the whole URL so its own "?", "&" and "=" stay inside the link's url parameter, e.g.
// "a?b=1" becomes "a%3Fb%3D1".
QString encoded(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

// Drives one launched delegate for most tests. Browser opens are captured in m_opened rather than
// reaching the desktop.
class TestLinks : public QObject {
    Q_OBJECT
private:
    test::SandboxProcess m_sandbox;
    std::unique_ptr<AppDelegate> m_delegate;
    // Every URL handed to the desktop browser during the current test.
    QList<QUrl> m_opened;

    QString site(const QString& path) const { return m_sandbox.url("www.vexlo.localhost", path); }

    // Back to a launched app on the home tab with nothing pushed.
    void resetShell() {
        // Pops all three tab stacks without animation, so each test starts with only the roots.
        for (int tab = 0; tab < 3; ++tab)
            if (platform::NavigationController* stack = tabStack(tab))
                stack->popToRootViewController(false);
        TKTabBarController::current()->setSelectedIndex(0);
        m_opened.clear();
    }

private slots:
    // The in-memory secure store keeps the test off the real keyring. The handler records URLs and
    // reports success. Waiting for launchContinued means the tab bar is root before any row runs.
    void initTestCase() {
        platform::SecureStore::useMemoryBackend();
        QVERIFY(m_sandbox.start());
        platform::UrlOpener::setHandlerForTests([this](const QUrl& url) {
            m_opened << url;
            return true;
        });
        m_delegate = std::make_unique<AppDelegate>();
        QSignalSpy continued(m_delegate.get(), &AppDelegate::launchContinued);
        QVERIFY(m_delegate->didFinishLaunchingWithOptions({}));
        QVERIFY(continued.wait(kLoadMs));
    }

    // The handler is removed before the delegate goes away. Posted events are drained so deferred
    // deletions run inside the test.
    void cleanupTestCase() {
        platform::UrlOpener::setHandlerForTests(nullptr);
        m_delegate.reset();
        test::drainPostedEvents();
    }

    void init() { resetShell(); }

    // openURL answers true for every link of the app's own scheme, even a refused one. Only the
    // foreign scheme gets false.
    void entryLinks_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("own");              // openURL's answer
        QTest::addColumn<QString>("containerPath"); // a page pushed on the home tab, or none
        QTest::addColumn<QString>("browser");       // what the desktop browser got, or nothing
        QTest::addColumn<int>("tab");

        const QString prefix = "vexlo://vexlo.app/open?type=";
        const QString page = site("/help/faq/");
        const QString outside = m_sandbox.url("other.localhost", "/page2.html");
        QTest::newRow("html5, own page") << prefix + "html5&url=" + encoded(page) << true << "/help/faq/"
                                         << "" << 0;
        // Left unencoded: the page's "?from=link" has no "&", so the url parameter still holds it
        // whole and the path stays /help/faq/.
        QTest::newRow("html5, own page with its query")
            << prefix + "html5&url=" + site("/help/faq/?from=link") << true << "/help/faq/"
            << "" << 0;
        // Any type beginning with "html" is treated like html5.
        QTest::newRow("html-prefixed type") << prefix + "htmlx&url=" + encoded(page) << true << "/help/faq/"
                                            << "" << 0;
        QTest::newRow("outside https to the browser")
            << prefix + "html5&url=" + encoded(outside) << true << "" << outside << 0;
        QString plain = page;
        plain.replace("https://", "http://");
        QTest::newRow("own host over http to the browser")
            << prefix + "html5&url=" + encoded(plain) << true << "" << plain << 0;
        // Starts with the site's host but belongs to another domain, so it must not open in the
        // container.
        QTest::newRow("look-alike host to the browser")
            << prefix + "html5&url=" + encoded("https://www.vexlo.localhost.other.localhost/x") << true << ""
            << "https://www.vexlo.localhost.other.localhost/x" << 0;
        // Refused schemes reach neither the container nor the browser, yet the link still counts
        // as handled.
        QTest::newRow("script refused") << prefix + "html5&url=" + encoded("javascript:alert(1)") << true << ""
                                        << "" << 0;
        QTest::newRow("file refused") << prefix + "html5&url=" + encoded("file:///etc/passwd") << true << ""
                                      << "" << 0;
        QTest::newRow("empty url") << prefix + "html5&url=" << true << ""
                                   << "" << 0;
        QTest::newRow("native account") << prefix + "native&url=account" << true << ""
                                        << "" << 1;
        QTest::newRow("native help") << prefix + "native&url=help" << true << ""
                                     << "" << 2;
        // A native name that matches no tab selects home.
        QTest::newRow("native other") << prefix + "native&url=elsewhere" << true << ""
                                      << "" << 0;
        QTest::newRow("unknown type") << prefix + "app&url=" + encoded(page) << true << ""
                                      << "" << 0;
        QTest::newRow("social app's return link") << "wx123://oauth?code=1" << false << ""
                                                  << "" << 0;
    }
    void entryLinks() {
        QFETCH(QString, link);
        QFETCH(bool, own);
        QFETCH(QString, containerPath);
        QFETCH(QString, browser);
        QFETCH(int, tab);
        // Start elsewhere, so a selected home tab shows.
        TKTabBarController::current()->setSelectedIndex(2);
        const int startTab = 2;

        QCOMPARE(m_delegate->openURL(link), own);
        WebViewController* page = homeTop();
        if (containerPath.isEmpty()) {
            QVERIFY(!page);
        } else {
            QVERIFY(page);
            QCOMPARE(QUrl(page->URL()).path(), containerPath);
            QTRY_VERIFY_WITH_TIMEOUT(!m_sandbox.requestsTo(containerPath).isEmpty(), kLoadMs);
        }
        QCOMPARE(m_opened.size(), browser.isEmpty() ? 0 : 1);
        if (!browser.isEmpty())
            QCOMPARE(m_opened.first(), QUrl(browser));
        // The tab changes only when a page is pushed or the link is native. For example, "native
        // other" moves to 0, while "unknown type" and the refused rows stay on 2.
        const bool selects = !containerPath.isEmpty() || link.contains("type=native");
        QCOMPARE(TKTabBarController::current()->selectedIndex(), selects ? tab : startTab);
    }

    // Only a non-empty string opens a page. Missing, null, numbers, lists and objects are ignored.
    void pushUrl_data() {
        QTest::addColumn<QJsonValue>("url");
        QTest::addColumn<bool>("opens");
        QTest::newRow("own page") << QJsonValue(site("/help/faq/")) << true;
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << false;
        QTest::newRow("empty") << QJsonValue("") << false;
        QTest::newRow("number") << QJsonValue(12) << false;
        QTest::newRow("list") << QJsonValue(QJsonArray{site("/help/faq/")}) << false;
        QTest::newRow("object") << QJsonValue(QJsonObject{{"href", site("/help/faq/")}}) << false;
    }
    void pushUrl() {
        QFETCH(QJsonValue, url);
        QFETCH(bool, opens);
        QJsonObject payload{{"aps", QJsonObject{{"alert", "新消息"}}}};
        // The "absent" row leaves the key out altogether instead of storing an undefined value.
        if (!url.isUndefined())
            payload.insert("url", url);
        m_delegate->didReceiveRemoteNotification(payload); // in the foreground: at once
        QCOMPARE(homeTop() != nullptr, opens);
        // A push payload never goes to the desktop browser, even when it opens a page.
        QVERIFY(m_opened.isEmpty());
    }

    // From the background the app comes to the front, and that is handled (with any re-lock)
    // before the page opens under it.
    void foregroundBeforeThePage() {
        platform::Lifecycle::enterBackground();
        QVERIFY(platform::Lifecycle::instance()->isInBackground());
        // Stays -1 if foregroundEntered never fires, which fails the compare below.
        int pagesAtForeground = -1;
        // Records the home stack size at the moment of the foreground. A value of 1 means the page
        // was not yet pushed. The connection is dropped right after openURL, so the captured
        // locals are not used later.
        QMetaObject::Connection seen = connect(m_delegate.get(), &AppDelegate::foregroundEntered, this,
                                               [&] { pagesAtForeground = int(tabStack(0)->viewControllers().size()); });
        QSignalSpy opened(m_delegate.get(), &AppDelegate::incomingPageOpened);
        m_delegate->openURL("vexlo://vexlo.app/open?type=html5&url=" + encoded(site("/help/faq/")));
        disconnect(seen);
        QCOMPARE(pagesAtForeground, 1);
        QCOMPARE(opened.size(), 1);
        QVERIFY(!platform::Lifecycle::instance()->isInBackground());
        QVERIFY(m_delegate->window()->isVisible());
        // The home root with the incoming page on top of it.
        QCOMPARE(tabStack(0)->viewControllers().size(), 2);
    }

    // What arrives while the launch screen is still root waits for the tab bar: a link, a payload
    // that started the app, the --open-url option.
    void heldUntilTheTabBarIsRoot() {
        // A second delegate so this test sees its own launch, with the welcome screen still root.
        AppDelegate delegate;
        QStringList paths;
        connect(&delegate, &AppDelegate::incomingPageOpened, this,
                [&](WebViewController* page) { paths << QUrl(page->URL()).path(); });
        QSignalSpy continued(&delegate, &AppDelegate::launchContinued);
        // The payload that "started" the app arrives as a launch option rather than through
        // didReceiveRemoteNotification.
        const QVariantMap launchOptions{
            {AppDelegate::kLaunchOptionsRemoteNotificationKey,
             QVariantMap{{"aps", QVariantMap{{"alert", "x"}}}, {"url", site("/help/faq2/")}}}};
        QVERIFY(delegate.didFinishLaunchingWithOptions(launchOptions));
        QVERIFY(delegate.openURL("vexlo://vexlo.app/open?type=html5&url=" + encoded(site("/help/faq/"))));
        delegate.openPageUrl(site("/help/search/"));
        // All three requests have been accepted, but none has opened a page yet.
        QCOMPARE(delegate.window()->rootViewController(), delegate.welcome());
        QVERIFY(paths.isEmpty());

        QVERIFY(continued.wait(kLoadMs));
        // They open in arrival order: the launch payload, then the link, then openPageUrl.
        QCOMPARE(paths, (QStringList{"/help/faq2/", "/help/faq/", "/help/search/"}));
        // Each page is opened on the home tab popped to its root.
        QCOMPARE(tabStack(0)->viewControllers().size(), 2);
    }
};

VEXLO_WEB_TEST_MAIN(TestLinks)
#include "tst_web_links.moc"
