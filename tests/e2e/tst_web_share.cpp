// Sharing from a page of the sandbox: "ShareTo" opens the sheet at once, "ShareBtn" puts a share
// button in the bar. The microblog's web share page goes to a recording opener; the page's function
// gets the platform and the result.
#include "platform/core/MainQueue.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ShareClient.h"
#include "platform/ui/StateButton.h"
#include "platform/ui/UrlOpener.h"
#include "share/ShareManager.h"
#include "support/WebFixture.h"

#include <QAbstractButton>
#include <QUrlQuery>
#include <QtTest>

using namespace vexlo;
using platform::NavigationController;
using platform::ShareClient;
using test::clickElement;

namespace {

// Looks up the button whose object name is "share-" followed by `name`, such as "share-sina", on
// the sheet that is up now. It returns null while no sheet is shown, so QTRY loops can poll it
// until the sheet appears.
QAbstractButton* sheetButton(const QString& name) {
    QWidget* sheet = ShareClient::currentSheet();
    return sheet ? sheet->findChild<QAbstractButton*>(QStringLiteral("share-") + name) : nullptr;
}

// Collects the platform names shown on the current sheet, in the order findChildren returns the
// buttons. The cancel button is left out, so an empty list means the sheet carries nothing but
// cancel.
QStringList sheetPlatforms() {
    QStringList names;
    if (QWidget* sheet = ShareClient::currentSheet()) {
        for (QAbstractButton* button : sheet->findChildren<QAbstractButton*>()) {
            // Cutting off six characters drops the "share-" prefix, so "share-wxsession" gives
            // "wxsession". The prefix check on the next line keeps buttons with other names out of
            // the list.
            const QString name = button->objectName().mid(6);
            if (button->objectName().startsWith("share-") && name != "cancel")
                names << name;
        }
    }
    return names;
}

} // namespace

// Test class for the share flow. WebFixture supplies the sandbox, the tab stack, page loading and
// the kLoadMs timeout used by every wait below.
class TestShare : public QObject, test::WebFixture {
    Q_OBJECT
private:
    // The navigation stack of the single tab that init builds. Pages opened by a test are pushed
    // onto it, and it is popped to take a container off the screen.
    QPointer<NavigationController> m_stack;
    // Every address handed to the URL opener during one test, in order. The sharing tests read the
    // microblog share address from it.
    QList<QUrl> m_opened;
    // What the recording opener answers. False makes it behave like a browser that refuses the
    // address, and init sets it back to true before each test.
    bool m_openerTakes = true;

    // Pushes the sandbox's /share/ page on top of whatever the tab shows now and returns its
    // controller. The test still has to wait for the page to load.
    WebViewController* openSharePage() {
        return WebViewController::openWebViewWithURL(m_sandbox.url("www.vexlo.localhost", "/share/"),
                                                     m_stack->topViewController());
    }
    // The page reports each answer it gets to /share/answer/. Because init clears the sandbox log,
    // this counts only the answers of the running test.
    int answers() { return int(m_sandbox.requestsTo("/share/answer/").size()); }

    // The share page writes each answer it receives into its title, for example
    // answered:["sina",1].
    QString title(WebViewController* page) const { return page->webView()->title(); }

    // The container said a share's result answered nobody.
    static inline bool s_unanswered = false;
    // The message handler that was installed before watchUnanswered. Messages are passed on to it
    // so the usual output goes on.
    static inline QtMessageHandler s_previous = nullptr;
    // A static function because qInstallMessageHandler takes a plain function pointer. It only
    // raises a flag on the container's "share answered nobody" message and changes nothing else.
    static void watchUnanswered(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (message.startsWith(QLatin1String("share answered nobody")))
            s_unanswered = true;
        if (s_previous)
            s_previous(type, context, message);
    }

private slots:
    // Sets up the sandbox web, share configuration with no launch options, and a test opener that
    // records each address and accepts or refuses it according to m_openerTakes.
    void initTestCase() {
        startWeb({.manualClock = false});
        ShareManager::configurationShareWithLaunchOptions({});
        // The lambda captures this. It is removed in cleanupTestCase before the fixture stops.
        platform::UrlOpener::setHandlerForTests([this](const QUrl& url) {
            m_opened << url;
            return m_openerTakes;
        });
    }

    // The opener hook is cleared first, so no late open can reach the test object after it is
    // gone.
    void cleanupTestCase() {
        platform::UrlOpener::setHandlerForTests(nullptr);
        stopWeb();
    }

    // Each test starts with an empty request log and no opened addresses. The opener accepts, and
    // neither QQ nor WeChat counts as installed.
    void init() {
        m_sandbox.clearLog();
        m_opened.clear();
        m_openerTakes = true;
        ShareClient::setInstalledForTests(false, false);
        // A fresh tab with a plain root controller. Its navigation stack becomes m_stack.
        setTabs({new platform::ViewController});
        m_stack = stack(0);
    }

    // Cancels any sheet a failing test left up, so the next test does not find a stale sheet.
    void cleanup() {
        if (QAbstractButton* cancel = sheetButton("cancel"))
            cancel->click();
    }

    // Each row gives a bar-separated platform string, whether QQ and WeChat are installed, and the
    // expected sheet names. For example, "ALL" with nothing installed yields only "sina". The
    // order of the request is kept, and an empty request yields no names even with both apps
    // installed.
    void platformList_data() {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("qq");
        QTest::addColumn<bool>("wechat");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("ALL, nothing installed") << "ALL" << false << false << QStringList{"sina"};
        QTest::newRow("ALL, both installed")
            << "QQ|ALL" << true << true << QStringList{"qq", "sina", "wxtimeline", "wxsession"};
        QTest::newRow("order kept") << "WEIXIN|QQ" << true << true << QStringList{"wxsession", "qq"};
        QTest::newRow("not installed left out")
            << "WEIXIN|WEIXIN_CIRCLE|QQ|SINA" << false << false << QStringList{"sina"};
        // Unknown names drop out while a repeated known name stays repeated.
        QTest::newRow("unknown ignored, repeat kept")
            << "FOO|SINA|sina|SINA" << false << false << QStringList{"sina", "sina"};
        QTest::newRow("none") << "" << true << true << QStringList{};
    }
    void platformList() {
        QFETCH(QString, platform);
        QFETCH(bool, qq);
        QFETCH(bool, wechat);
        QFETCH(QStringList, names);
        QCOMPARE(WebViewController::sharePlatformNames(platform, qq, wechat), names);
    }

    // The microblog gets title, text and link in its text, the link and the image by address.
    void shareToHandsTheMicroblogPageToTheBrowser() {
        WebViewController* page = openSharePage();
        QTRY_VERIFY_WITH_TIMEOUT(loaded(page), kLoadMs);
        QVERIFY(clickElement(page->webView(), "shareTo"));
        QTRY_VERIFY_WITH_TIMEOUT(ShareClient::currentSheet(), kLoadMs);
        QCOMPARE(sheetPlatforms(), QStringList{"sina"}); // QQ and WeChat are not installed here
        sheetButton("sina")->click();
        // The 1 in the answer comes from the opener accepting the address.
        QTRY_COMPARE_WITH_TIMEOUT(title(page), QString(R"(answered:["sina",1])"), kLoadMs);
        // The report to the service may come after the title changes, so it is waited for on its
        // own.
        QTRY_COMPARE_WITH_TIMEOUT(answers(), 1, kLoadMs);

        QCOMPARE(m_opened.size(), 1);
        const QUrl shared = m_opened.first();
        // The microblog's share page on the sandbox's other host receives the share.
        QCOMPARE(shared.host(), QString("other.localhost"));
        QCOMPARE(shared.path(), QString("/share"));
        const QUrlQuery query(shared);
        const QString link = "https://www.vexlo.localhost/invite?code=7&from=app";
        QCOMPARE(query.queryItemValue("url", QUrl::FullyDecoded), link);
        // The text is the page's title, its detail text and the link, joined by single spaces.
        QCOMPARE(query.queryItemValue("title", QUrl::FullyDecoded), QString("标题 详情 ") + link);
        QCOMPARE(query.queryItemValue("pic", QUrl::FullyDecoded), QString("https://www.vexlo.localhost/img/a.png"));
        // Compared without FullyDecoded: the app key must stand in the query as it is.
        QCOMPARE(query.queryItemValue("appkey"), QString("sandbox-weibo-id"));
        QVERIFY(!shared.toString().contains("secret"));
        // Choosing a platform closes the sheet.
        QVERIFY(!ShareClient::currentSheet());
    }

    // Each row gives the button to tap, what the opener answers, and the title the page ends up
    // with. A failed or cancelled share answers 0, and a cancel also carries an empty platform
    // name.
    void outcomes_data() {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<bool>("openerTakes");
        QTest::addColumn<QString>("answer");
        QTest::newRow("cancel") << "cancel" << true << R"(answered:["",0])";
        QTest::newRow("browser refuses") << "sina" << false << R"(answered:["sina",0])";
        QTest::newRow("app not on this desktop") << "qq" << true << R"(answered:["qq",0])";
    }
    void outcomes() {
        QFETCH(QString, choice);
        QFETCH(bool, openerTakes);
        QFETCH(QString, answer);
        m_openerTakes = openerTakes;
        // Marking QQ as installed makes its button appear on the sheet, so the "qq" row has
        // something to tap.
        ShareClient::setInstalledForTests(true, false); // a QQ that still cannot take the share
        WebViewController* page = openSharePage();
        QTRY_VERIFY_WITH_TIMEOUT(loaded(page), kLoadMs);
        QVERIFY(clickElement(page->webView(), "shareTo"));
        // The chosen button is polled because the sheet opens asynchronously after the click.
        QTRY_VERIFY_WITH_TIMEOUT(sheetButton(choice), kLoadMs);
        sheetButton(choice)->click();
        QTRY_COMPARE_WITH_TIMEOUT(title(page), answer, kLoadMs);
        // Each outcome, failures included, is still reported once.
        QTRY_COMPARE_WITH_TIMEOUT(answers(), 1, kLoadMs);
    }

    // The bar's button keeps the request and shares with it on every tap; the page's later request
    // with another function does not take over an answer already asked for.
    void shareButtonUsesItsRequest() {
        WebViewController* page = openSharePage();
        QTRY_VERIFY_WITH_TIMEOUT(loaded(page), kLoadMs);
        // No bar button exists before the page asks for one.
        QVERIFY(!page->navigationItem()->rightBarButtonItem());
        QVERIFY(clickElement(page->webView(), "shareBtn"));
        QTRY_VERIFY_WITH_TIMEOUT(page->navigationItem()->rightBarButtonItem(), kLoadMs);
        // shareBtn only installs the button and does not open the sheet.
        QVERIFY(!ShareClient::currentSheet());

        // Two taps show that the stored request is reused. On the second tap the page replaces the
        // stored request before the choice is made.
        for (int tap = 0; tap < 2; ++tap) {
            auto* button =
                qobject_cast<platform::StateButton*>(page->navigationItem()->rightBarButtonItem()->customView());
            QVERIFY(button);
            QVERIFY(!button->currentImage().isNull()); // "share_icon.png"
            button->click();
            // The sheet is checked without a wait: tapping the bar button shows it at once.
            QVERIFY(ShareClient::currentSheet());
            QCOMPARE(sheetPlatforms(), QStringList{"sina"});
            if (tap == 1) {
                // Another request on the page while the sheet is up.
                QVERIFY(clickElement(page->webView(), "shareBtnOther"));
                // The button's stored request now names the other function. The answer for the tap
                // already in progress still reaches the first function, as the title check below
                // shows.
                QTRY_COMPARE_WITH_TIMEOUT(page->rightBarButtonShareDict().value("callback"), QString("other"), kLoadMs);
            }
            sheetButton("sina")->click();
            // The answer count grows by one per tap, to 1 and then 2.
            QTRY_COMPARE_WITH_TIMEOUT(answers(), tap + 1, kLoadMs);
            QCOMPARE(title(page), QString(R"(answered:["sina",1])"));
        }
        // Each tap sent one share to the opener.
        QCOMPARE(m_opened.size(), 2);

        // Gone once the container has left the screen.
        WebViewController* next = WebViewController::openWebViewWithURL(
            m_sandbox.url("www.vexlo.localhost", "/help/faq/"), m_stack->topViewController());
        QVERIFY(next);
        // Popping `next` without animation brings `page` back on top. Its bar button, removed when
        // `page` was covered, does not come back.
        m_stack->popViewController(false);
        QVERIFY(!page->navigationItem()->rightBarButtonItem());
    }

    // The share's result goes to the page that asked only while it is still on show: an outside page
    // the container moved to meanwhile gets nothing, though it defines the function named.
    void resultReachesOnlyThePageThatAsked_data() {
        QTest::addColumn<QString>("link");
        QTest::newRow("ShareTo, sheet up while the page moves") << "shareTo";
        QTest::newRow("ShareBtn, button tapped after the page moved") << "shareBtn";
    }
    void resultReachesOnlyThePageThatAsked() {
        QFETCH(QString, link);
        // Each row has the page ask, then moves the same web view to an outside page before the
        // share is chosen.
        WebViewController* page = openSharePage();
        QTRY_VERIFY_WITH_TIMEOUT(loaded(page), kLoadMs);
        QVERIFY(clickElement(page->webView(), link));
        if (link == "shareTo")
            QTRY_VERIFY_WITH_TIMEOUT(sheetButton("sina"), kLoadMs);
        else
            QTRY_VERIFY_WITH_TIMEOUT(page->navigationItem()->rightBarButtonItem(), kLoadMs);
        // The page is navigated by script, so the controller stays the same while the web view
        // shows another site.
        test::evaluate(
            page->webView(),
            QStringLiteral("location.href = '%1'; 0").arg(m_sandbox.url("other.localhost", "/trust/grabber")));
        QTRY_COMPARE_WITH_TIMEOUT(title(page), QString("grabber"), kLoadMs);
        // In the shareBtn row the button survives the move, and its tap still opens the sheet.
        if (link == "shareBtn") {
            auto* button =
                qobject_cast<platform::StateButton*>(page->navigationItem()->rightBarButtonItem()->customView());
            QVERIFY(button);
            button->click();
            QVERIFY(sheetButton("sina"));
        }
        // The flag is reset and the watcher installed just before the choice, so only this share's
        // result can raise it.
        s_unanswered = false;
        s_previous = qInstallMessageHandler(watchUnanswered);
        // The scope guard puts the previous handler back even when a QVERIFY returns early.
        const auto restore = qScopeGuard([] { qInstallMessageHandler(s_previous); });
        sheetButton("sina")->click();
        // The share itself still goes to the opener; only the answer is withheld.
        QTRY_COMPARE_WITH_TIMEOUT(m_opened.size(), 1, kLoadMs);
        // The result has come: answered nobody, or (were it let through) reaching the outside page.
        QTRY_VERIFY_WITH_TIMEOUT(s_unanswered || !m_sandbox.requestsTo("/trust/grabbed").isEmpty(), kLoadMs);
        // Posting to the main queue and waiting until it runs gives work posted earlier a turn
        // before the final checks.
        bool ran = false;
        platform::MainQueue::post([&ran] { ran = true; });
        QTRY_VERIFY(ran);
        // The outside page was not called back: its title is unchanged, it made no /trust/grabbed
        // request, and no answer was reported.
        QCOMPARE(title(page), QString("grabber"));
        QVERIFY(m_sandbox.requestsTo("/trust/grabbed").isEmpty());
        QCOMPARE(answers(), 0);
    }

    void onlyWebAddressesAreShared_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("hasUrl");
        // The shareBad request carries a file image and a script link, so neither pic nor url is
        // shared. The shareData request keeps its link while its data image is dropped.
        QTest::newRow("file image, script link") << "shareBad" << false;
        QTest::newRow("data image") << "shareData" << true;
    }
    void onlyWebAddressesAreShared() {
        QFETCH(QString, link);
        QFETCH(bool, hasUrl);
        WebViewController* page = openSharePage();
        QTRY_VERIFY_WITH_TIMEOUT(loaded(page), kLoadMs);
        QVERIFY(clickElement(page->webView(), link));
        QTRY_VERIFY_WITH_TIMEOUT(sheetButton("sina"), kLoadMs);
        sheetButton("sina")->click();
        QTRY_COMPARE_WITH_TIMEOUT(answers(), 1, kLoadMs);
        QCOMPARE(m_opened.size(), 1);
        const QUrlQuery query(m_opened.first());
        QVERIFY(!query.hasQueryItem("pic"));
        QCOMPARE(query.hasQueryItem("url"), hasUrl);
        // Neither text from the file address nor from the script link finds its way into the
        // shared address.
        QVERIFY(!m_opened.first().toString().contains("passwd"));
        QVERIFY(!m_opened.first().toString().contains("javascript"));
    }

    // An empty platform list still shows the sheet with cancel alone, and the cancel is still
    // answered once.
    void aRequestWithoutPlatformsStillShowsTheSheet() {
        WebViewController* page = openSharePage();
        QTRY_VERIFY_WITH_TIMEOUT(loaded(page), kLoadMs);
        QVERIFY(clickElement(page->webView(), "shareNone"));
        QTRY_VERIFY_WITH_TIMEOUT(sheetButton("cancel"), kLoadMs);
        QVERIFY(sheetPlatforms().isEmpty());
        sheetButton("cancel")->click();
        QTRY_COMPARE_WITH_TIMEOUT(answers(), 1, kLoadMs);
    }

    // No answer to a page that has gone, nor to a name that is not a plain function name.
    void noAnswerToAGonePageOrABadName() {
        WebViewController* page = openSharePage();
        QTRY_VERIFY_WITH_TIMEOUT(loaded(page), kLoadMs);
        // shareEvil asks with a name that is not a plain function name. The share still opens at
        // once, but no answer is given.
        QVERIFY(clickElement(page->webView(), "shareEvil"));
        QTRY_VERIFY_WITH_TIMEOUT(sheetButton("sina"), kLoadMs);
        sheetButton("sina")->click();
        QCOMPARE(m_opened.size(), 1);

        // The second request is made from the same page, which then navigates to the FAQ before
        // the choice.
        QVERIFY(clickElement(page->webView(), "shareTo"));
        QTRY_VERIFY_WITH_TIMEOUT(sheetButton("sina"), kLoadMs);
        // The page moves on while the sheet is up.
        QVERIFY(clickElement(page->webView(), "faq"));
        QTRY_VERIFY_WITH_TIMEOUT(page->webView()->url().path() == "/help/faq/", kLoadMs);
        sheetButton("sina")->click();

        // The container goes while the sheet is up.
        WebViewController* second = openSharePage();
        QTRY_VERIFY_WITH_TIMEOUT(loaded(second), kLoadMs);
        QVERIFY(clickElement(second->webView(), "shareTo"));
        QTRY_VERIFY_WITH_TIMEOUT(sheetButton("cancel"), kLoadMs);
        // The QPointer becomes null once the popped container is destroyed, which the next wait
        // relies on.
        QPointer<WebViewController> gone(second);
        m_stack->popViewController(false);
        QTRY_VERIFY(!gone);
        sheetButton("cancel")->click();

        // A later round trip proves nothing else was answered.
        WebViewController* third = openSharePage();
        QTRY_VERIFY_WITH_TIMEOUT(loaded(third), kLoadMs);
        QVERIFY(clickElement(third->webView(), "shareTo"));
        QTRY_VERIFY_WITH_TIMEOUT(sheetButton("cancel"), kLoadMs);
        sheetButton("cancel")->click();
        QTRY_COMPARE_WITH_TIMEOUT(title(third), QString(R"(answered:["",0])"), kLoadMs);
        // The page's report of its answer reaches the service on its own time, after the title.
        QTRY_COMPARE_WITH_TIMEOUT(answers(), 1, kLoadMs);
        // `page` now shows the FAQ, and no answer was written into its title.
        QVERIFY(!page->webView()->title().startsWith("answered"));
    }
};

VEXLO_WEB_TEST_MAIN(TestShare)
#include "tst_web_share.moc"
