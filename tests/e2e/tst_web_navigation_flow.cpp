// Every page leads on and back: a tab's root moved in place by a form keeps a way back and returns to
// its start when shown again, a page asked for anywhere in a root opens on top, a load that ends in
// nothing leaves no blank container, and new windows are navigations of the container.
#include "base/session/UserInfoModel.h"
#include "base/uikit/NetworkErrorView.h"
#include "platform/core/MainQueue.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ViewTags.h"
#include "support/WebFixture.h"
#include "web/AccountViewController.h"
#include "web/HelpViewController.h"

#include <QApplication>
#include <QJsonArray>
#include <QtTest>

using namespace vexlo;
using platform::NavigationController;
using platform::ViewController;
using test::clickElement;
using test::evaluate;

namespace {

NetworkErrorView* errorView(WebViewController* container) {
    return qobject_cast<NetworkErrorView*>(platform::viewWithTag(container->view(), NetworkErrorView::kTag));
}

QString pathOf(WebViewController* container) {
    return container->webView()->url().path();
}

// The windows a page opened that are still alive: the engine's pages below the view, but its own.
int openedWindows(WebViewController* container) {
    int pages = 0;
    for (QObject* object : container->webView()->findChildren<QObject*>()) {
        if (object->inherits("QWebEnginePage"))
            ++pages;
    }
    return pages - 1;
}

// The bound the container keeps on windows waiting for an address.
constexpr int kMostOpenWindows = 16;
// A thousand windows kept alive cost far more than this; a few at a time, far less.
constexpr qint64 kMostGrowthKiB = 16 * 1024;

qint64 residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

} // namespace

class TestWebNavigationFlow : public QObject, test::WebFixture {
    Q_OBJECT
private:
    int m_toHome = 0;
    int m_login = 0;

    QString other(const QString& path) const { return m_sandbox.url(QStringLiteral("other.localhost"), path); }

    // A tab bar whose second tab has `root` (a web tab's root), that tab selected, its page loaded.
    WebViewController* webTab(WebViewController* root) {
        setTabs({new ViewController, root});
        m_tabs->setSelectedIndex(1);
        return waitLoaded(root) ? root : nullptr;
    }

    // A root container on `url`, loaded, on a plain navigation stack of its own.
    WebViewController* rootOn(const QString& url, bool canBeRoot) {
        auto* root = new WebViewController;
        root->setURL(url);
        root->setCanBeRootVC(canBeRoot);
        m_window->setRootViewController(new NavigationController(root));
        return waitLoaded(root) ? root : nullptr;
    }

private slots:
    void initTestCase() {
        startWeb({QStringLiteral("13800000042")});
        WebTabBarHooks::Hooks hooks;
        hooks.tkTabBarControllerToManageMoneyController = [this] { ++m_toHome; };
        hooks.presentLoginViewController = [this] { ++m_login; };
        WebTabBarHooks::install(hooks);
    }
    void cleanupTestCase() { stopWeb(); }
    void init() {
        resetWeb();
        m_toHome = 0;
        m_login = 0;
    }

    // The help centre's search form and the asset page's query form post in place: the root shows
    // the answer with a back item, the back item brings the start page again, and so does showing the
    // tab again.
    void rootMovedByAFormComesBack_data() {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("field");
        QTest::newRow("help") << "help"
                              << "go"
                              << "/help/help-center"
                              << "/help/search/"
                              << "q";
        QTest::newRow("account") << "account"
                                 << "queryGo"
                                 << "/cfconsumeraccount/showzichan"
                                 << "/cfconsumeraccount/detail/"
                                 << "month";
    }
    void rootMovedByAFormComesBack() {
        QFETCH(QString, tab);
        QFETCH(QString, form);
        QFETCH(QString, start);
        QFETCH(QString, answer);
        QFETCH(QString, field);
        WebViewController* root =
            webTab(tab == "help" ? static_cast<WebViewController*>(new HelpViewController) : new AccountViewController);
        QVERIFY(root);
        QTRY_VERIFY(root->canBeRootVC());
        QCOMPARE(pathOf(root), start);
        QVERIFY(!root->hasMovedFromStart());
        platform::NavigationItem* item = root->navigationItem();
        platform::BarButtonItem* startItem = item->leftBarButtonItem();

        QVERIFY(clickElement(root->webView(), form));
        QTRY_VERIFY_WITH_TIMEOUT(!m_sandbox.requestsTo(answer).isEmpty(), kLoadMs);
        const QJsonObject post = m_sandbox.requestsTo(answer).first().toObject();
        QCOMPARE(post.value("method").toString(), QString("POST"));
        QVERIFY(!post.value("form").toObject().value(field).toString().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(pathOf(root), answer, kLoadMs);
        QCOMPARE(stack(1)->viewControllers().size(), 1);
        QTRY_VERIFY(root->hasMovedFromStart());
        // The way back: an item of its own in place of whatever the root showed at its start.
        platform::BarButtonItem* back = item->leftBarButtonItem();
        QVERIFY(back);
        QVERIFY(back != startItem);

        root->backURL();
        QTRY_COMPARE_WITH_TIMEOUT(pathOf(root), start, kLoadMs);
        QTRY_VERIFY(!root->hasMovedFromStart());
        QVERIFY(item->leftBarButtonItem() != back);

        // Moved again, then the tab shown again: the start page is asked for anew.
        QVERIFY(clickElement(root->webView(), form));
        QTRY_VERIFY_WITH_TIMEOUT(m_sandbox.requestsTo(answer).size() == 2, kLoadMs);
        QTRY_VERIFY_WITH_TIMEOUT(root->hasMovedFromStart(), kLoadMs);
        const qsizetype starts = m_sandbox.requestsTo(start).size();
        m_tabs->setSelectedIndex(0);
        m_tabs->setSelectedIndex(1);
        QTRY_VERIFY_WITH_TIMEOUT(m_sandbox.requestsTo(start).size() > starts, kLoadMs);
        QVERIFY(waitLoaded(root));
        QTRY_COMPARE_WITH_TIMEOUT(pathOf(root), start, kLoadMs);
        QVERIFY(!root->hasMovedFromStart());
        QCOMPARE(stack(1)->viewControllers().size(), 1);
    }

    // A root's form posts in place, and the page its answer redirects to opens on top: the post
    // reached the server, the root stays at its page.
    void rootOpensThePageAfterAPostOnTop() {
        WebViewController* root = rootOn(site("/navflow/form"), true);
        QVERIFY(root);
        auto* navigation = root->navigationController();
        QVERIFY(clickElement(root->webView(), "goPrg"));
        QTRY_COMPARE_WITH_TIMEOUT(navigation->viewControllers().size(), 2, kLoadMs);
        auto* pushed = qobject_cast<WebViewController*>(navigation->topViewController());
        QVERIFY(pushed);
        QVERIFY(waitLoaded(pushed));
        QCOMPARE(pushed->webView()->url().query(), QString("via=prg"));
        const QJsonArray posts = m_sandbox.requestsTo("/navflow/prg");
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts.first().toObject().value("method").toString(), QString("POST"));
        QCOMPARE(pathOf(root), QString("/navflow/form"));
    }

    // A load of the container's own ends in a refusal (its redirect, after an outside hop, comes back
    // to a path whose action replaces the page): a pushed container goes back to the page before it,
    // a root shows the error view with its reload.
    void refusedLoadLeavesNoBlankContainer_data() {
        QTest::addColumn<bool>("pushed");
        QTest::newRow("pushed") << true;
        QTest::newRow("root of its stack") << false;
    }
    void refusedLoadLeavesNoBlankContainer() {
        QFETCH(bool, pushed);
        const QString back = QString::fromLatin1(QUrl::toPercentEncoding(site("/login")));
        const QString out = QString::fromLatin1(QUrl::toPercentEncoding(other(QStringLiteral("/redirect?to=") + back)));
        const QString url = site(QStringLiteral("/redirect?to=") + out);

        auto* below = new ViewController;
        auto* navigation = new NavigationController(below);
        m_window->setRootViewController(navigation);
        QPointer<WebViewController> container;
        if (pushed) {
            container = WebViewController::openWebViewWithURL(url, below);
        } else {
            container = new WebViewController;
            container->setURL(url);
            navigation->setViewControllers({container}, false);
        }
        QVERIFY(container);
        if (pushed) {
            QTRY_COMPARE_WITH_TIMEOUT(navigation->topViewController(), below, kLoadMs);
            QCOMPARE(navigation->viewControllers().size(), 1);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(errorView(container), kLoadMs);
            QVERIFY(errorView(container)->refreshButton());
        }
        QVERIFY(m_sandbox.requestsTo("/login").isEmpty());
    }

    // The first load stopped because something covered the container: group B's text with its
    // reload, which then brings the page.
    void coveredFirstLoadOffersAReload() {
        auto* below = new ViewController;
        auto* navigation = new NavigationController(below);
        m_window->setRootViewController(navigation);
        QVERIFY(m_sandbox.setFault("/navflow/echo", QJsonObject{{"hang", true}}));
        QPointer<WebViewController> container = WebViewController::openWebViewWithURL(site("/navflow/echo"), below);
        QVERIFY(container);
        QTRY_VERIFY_WITH_TIMEOUT(!m_sandbox.requestsTo("/navflow/echo").isEmpty(), kLoadMs);

        navigation->pushViewController(new ViewController, false);
        QTRY_VERIFY_WITH_TIMEOUT(errorView(container), kLoadMs);
        QCOMPARE(errorView(container)->errorStr(), WebViewController::kErrorTextGroupB);
        navigation->popViewController(false);
        QCOMPARE(navigation->topViewController(), container.data());
        QVERIFY(errorView(container));

        m_sandbox.clearFaults();
        QTest::mouseClick(errorView(container)->refreshButton(), Qt::LeftButton);
        QVERIFY(waitLoaded(container));
        QTRY_VERIFY(!errorView(container));
        QCOMPARE(pathOf(container), QString("/navflow/echo"));
    }

    // A target=_blank link and window.open are navigations of the container itself.
    void newWindowsAreNavigationsOfTheContainer_data() {
        QTest::addColumn<QString>("opener"); // the page's host: own or other
        QTest::addColumn<bool>("root");
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("target");   // own:PATH or other:PATH
        QTest::addColumn<QString>("expected"); // in place PATH, pushed PATH, home, stays
        QTest::newRow("blank link to an own page") << "own" << false << "blank"
                                                   << "own:/navflow/echo?via=blank"
                                                   << "in place /navflow/echo";
        QTest::newRow("window.open of an own page") << "own" << false << "open"
                                                    << "own:/navflow/echo?via=open"
                                                    << "in place /navflow/echo";
        QTest::newRow("window.open in a root") << "own" << true << "open"
                                               << "own:/navflow/echo?via=open"
                                               << "pushed /navflow/echo";
        QTest::newRow("blank link to a home path") << "own" << false << "blank"
                                                   << "own:/cfloanmoney/show"
                                                   << "home";
        QTest::newRow("window.open of an outside page") << "own" << false << "open"
                                                        << "other:/navflow/echo"
                                                        << "in place /navflow/echo";
        QTest::newRow("outside page's blank link to a home path") << "other" << false << "blank"
                                                                  << "own:/cfloanmoney/show"
                                                                  << "stays";
        QTest::newRow("window.open of a bridge message") << "own" << false << "open"
                                                         << "bridge:hvtillwick://logout"
                                                         << "signs out";
    }
    void newWindowsAreNavigationsOfTheContainer() {
        QFETCH(QString, opener);
        QFETCH(bool, root);
        QFETCH(QString, element);
        QFETCH(QString, target);
        QFETCH(QString, expected);
        const QString targetPath = target.section(QLatin1Char(':'), 1);
        const QString to = target.startsWith("own:")      ? site(targetPath)
                           : target.startsWith("bridge:") ? targetPath
                                                          : other(targetPath);
        const QString page = QStringLiteral("/navflow/open?to=") + QString::fromLatin1(QUrl::toPercentEncoding(to));
        WebViewController* container = rootOn(opener == "own" ? site(page) : other(page), root);
        QVERIFY(container);
        auto* navigation = container->navigationController();
        const QString before = container->webView()->url().toString();

        QSignalSpy decided(container->webView(), &platform::WebView::navigationDecided);
        QVERIFY(clickElement(container->webView(), element));
        if (expected.startsWith("in place ")) {
            QTRY_COMPARE_WITH_TIMEOUT(pathOf(container), expected.mid(9), kLoadMs);
            QCOMPARE(container->webView()->url().host(), QUrl(to).host());
            QCOMPARE(navigation->viewControllers().size(), 1);
        } else if (expected.startsWith("pushed ")) {
            QTRY_COMPARE_WITH_TIMEOUT(navigation->viewControllers().size(), 2, kLoadMs);
            auto* pushed = qobject_cast<WebViewController*>(navigation->topViewController());
            QVERIFY(pushed);
            QVERIFY(waitLoaded(pushed));
            QCOMPARE(pathOf(pushed), expected.mid(7));
            QCOMPARE(container->webView()->url().toString(), before);
        } else if (expected == "signs out") {
            QTRY_COMPARE_WITH_TIMEOUT(m_toHome, 1, kLoadMs);
            QVERIFY(UserInfoModel::defaultUser()->userPPU().isEmpty());
            QCOMPARE(container->webView()->url().toString(), before);
        } else if (expected == "home") {
            QTRY_COMPARE_WITH_TIMEOUT(m_toHome, 1, kLoadMs);
            QCOMPARE(container->webView()->url().toString(), before);
        } else {
            // Refused as the same link on that page would be; a page loaded after it shows the
            // refusal was handled.
            const auto refused = [&] {
                for (const QList<QVariant>& call : decided) {
                    if (call.at(0).toUrl().path() == targetPath && !call.at(2).toBool())
                        return true;
                }
                return false;
            };
            QTRY_VERIFY_WITH_TIMEOUT(refused(), kLoadMs);
            evaluate(container->webView(), "location.href = '/navflow/echo?via=after'; 0");
            QTRY_COMPARE_WITH_TIMEOUT(pathOf(container), QString("/navflow/echo"), kLoadMs);
            QCOMPARE(m_toHome, 0);
        }
        QVERIFY(m_sandbox.requestsTo("/cfloanmoney/show").isEmpty());
        QCOMPARE(navigation->viewControllers().size(), expected.startsWith("pushed ") ? 2 : 1);
    }

    // A root's page reloading itself or moving through its own history stays in place: no container
    // is pushed for it.
    void rootReloadAndHistoryStayInPlace_data() {
        QTest::addColumn<QString>("move");
        QTest::newRow("location.reload()") << "reload";
        QTest::newRow("history.back() after a form") << "back";
    }
    void rootReloadAndHistoryStayInPlace() {
        QFETCH(QString, move);
        WebViewController* root = rootOn(site("/navflow/form"), true);
        QVERIFY(root);
        auto* navigation = root->navigationController();
        if (move == "back") {
            QVERIFY(clickElement(root->webView(), "go"));
            QTRY_COMPARE_WITH_TIMEOUT(pathOf(root), QString("/navflow/echo"), kLoadMs);
            QTRY_VERIFY_WITH_TIMEOUT(!root->webView()->isLoading(), kLoadMs);
        }
        const qsizetype before = m_sandbox.requestsTo("/navflow/form").size();
        evaluate(root->webView(), move == "reload" ? "location.reload(); 0" : "history.back(); 0");
        QTRY_VERIFY_WITH_TIMEOUT(m_sandbox.requestsTo("/navflow/form").size() > before, kLoadMs);
        QTRY_VERIFY_WITH_TIMEOUT(pathOf(root) == "/navflow/form" && !root->webView()->isLoading(), kLoadMs);
        // Whatever the decision posted has run.
        bool ran = false;
        platform::MainQueue::post([&ran] { ran = true; });
        QTRY_VERIFY(ran);
        QCOMPARE(navigation->viewControllers().size(), 1);
        QCOMPARE(navigation->topViewController(), root);
    }

    // A page that opens a thousand windows, a hundred at a time, and gives them no address: the
    // windows waiting for one stay few and go, and after the first hundred (which may still warm the
    // engine up) the calls do not grow the application.
    void emptyWindowsAreFreed() {
        WebViewController* container = rootOn(site("/navflow/form"), false);
        QVERIFY(container);
        qint64 warm = 0;
        for (int round = 1; round <= 10; ++round) {
            evaluate(container->webView(),
                     QStringLiteral("document.title = ''; setTimeout(function() { for (var n = 0; n < 100; ++n)"
                                    " window.open(); document.title = 'opened %1'; }, 0); 0")
                         .arg(round));
            QTRY_COMPARE_WITH_TIMEOUT(container->webView()->title(), QStringLiteral("opened %1").arg(round), kLoadMs);
            int most = 0;
            const bool gone = test::waitUntil(
                [&] {
                    most = std::max(most, openedWindows(container));
                    return openedWindows(container) == 0;
                },
                kLoadMs);
            QVERIFY2(most <= kMostOpenWindows, qPrintable(QString::number(most)));
            QVERIFY(gone);
            if (round == 1)
                warm = residentKiB();
        }
        const qint64 grown = residentKiB() - warm;
        qInfo("resident memory after 900 more empty windows: %lld KiB more", grown);
        QVERIFY2(grown < kMostGrowthKiB, qPrintable(QString::number(grown)));
        QCOMPARE(container->navigationController()->viewControllers().size(), 1);
    }
};

VEXLO_WEB_TEST_MAIN(TestWebNavigationFlow)

#include "tst_web_navigation_flow.moc"
