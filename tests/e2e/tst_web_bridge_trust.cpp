// Who may drive the bridge: pages and frames that try it by every means a page navigates, reached by
// a link from an own page, typed, and through a redirect. Only https documents of the service's own
// hosts, on an own https page, act, judged by the document that started each navigation and by the
// page on show, never by a frame beside it or a hop before it; from anywhere else the ticket stays,
// the container keeps its URL and no callback reaches the page. An outside frame moves itself only,
// and a container opened for an outside page's link acts no more than that page. Plain pages of the
// service load whatever sits beside them or came before them.
#include "account/RegisterViewController.h"
#include "base/uikit/ShowTipManager.h"
#include "platform/core/AppConfig.h"
#include "platform/core/MainQueue.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/ViewTags.h"
#include "support/WebFixture.h"
#include "web/JSInteractionClass.h"

#include <QAbstractButton>
#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

using namespace vexlo;
using platform::NavigationController;
using platform::ViewController;

namespace {

// The bridge's log-out with a callback the attack pages define: acting shows in the request log.
const QString kLogout = QStringLiteral("hvtillwick://logout?params=%7B%22callback%22%3A%22answered%22%7D");
const QString kLogoutUpper = QStringLiteral("HVTILLWICK://logout?params=%7B%22callback%22%3A%22answered%22%7D");

bool isTarget(const QUrl& decided, const QString& target) {
    if (target.startsWith(QLatin1String("hvtillwick://"), Qt::CaseInsensitive))
        return decided.scheme().compare(QLatin1String("hvtillwick"), Qt::CaseInsensitive) == 0;
    return decided.toString(QUrl::RemoveQuery) == QUrl(target).toString(QUrl::RemoveQuery);
}

} // namespace

class TestWebBridgeTrust : public QObject, test::WebFixture {
    Q_OBJECT
private:
    QString own(const QString& path) const { return site(path); }
    QString host(const QString& name, const QString& path) const { return m_sandbox.url(name, path); }

    void buildShell(platform::ViewController* accountRoot = nullptr) {
        setTabs({new ViewController, accountRoot ? accountRoot : new ViewController});
        m_hookCalls.clear();
        WebTabBarHooks::Hooks hooks;
        auto popTo = [this](int tab) { return [this, tab] { stack(tab)->popToRootViewController(false); }; };
        hooks.popToManageMoneyController = popTo(0);
        hooks.popToAccountMoneyController = popTo(1);
        hooks.tkTabBarControllerToManageMoneyController = [this, popTo] {
            ++m_hookCalls["home"];
            popTo(0)();
            popTo(1)();
            m_tabs->setSelectedIndex(1);
            m_tabs->setSelectedIndex(0);
        };
        hooks.tkTabBarControllerToAccountController = [this] { ++m_hookCalls["account"]; };
        hooks.tkTabBarControllerToHelpViewController = [this] { ++m_hookCalls["help"]; };
        hooks.presentLoginViewController = [this] { ++m_hookCalls["login"]; };
        hooks.tabBarController = [this] { return m_tabs.data(); };
        WebTabBarHooks::install(hooks);
        m_tabs->setSelectedIndex(0);
    }

    // What a site path's action did, by the name the rows give it.
    bool acted(const QString& effect) const {
        if (effect == "register") {
            const auto* presented = qobject_cast<NavigationController*>(m_tabs->presentedViewController());
            return presented && qobject_cast<RegisterViewController*>(presented->topViewController());
        }
        if (effect == "vrealname") {
            const auto* top = qobject_cast<WebViewController*>(stack(0)->topViewController());
            return top && QUrl(top->URL()).path() == "/vrealname";
        }
        return m_hookCalls.value(effect) > 0;
    }

    // Waits until the engine has put the navigation to `target` to the container, and whatever that
    // posted has run.
    static bool decided(const QSignalSpy& spy, const QString& target, bool mainFrameRefused = false) {
        const bool reached = test::waitUntil(
            [&] {
                for (const QList<QVariant>& call : spy) {
                    if (isTarget(call.at(0).toUrl(), target) &&
                        (!mainFrameRefused || (call.at(1).toBool() && !call.at(2).toBool())))
                        return true;
                }
                return false;
            },
            kLoadMs);
        drainMainQueue();
        return reached;
    }

    QMap<QString, int> m_hookCalls;

    // The bridge said it dropped an answer for a page no longer on show.
    static inline bool s_dropped = false;
    static inline QtMessageHandler s_previous = nullptr;
    static void watchDropped(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (message.startsWith(QLatin1String("answer dropped")))
            s_dropped = true;
        if (s_previous)
            s_previous(type, context, message);
    }

    // Work posted before this returns has run: a bridge action refused now stays refused.
    static void drainMainQueue() {
        bool ran = false;
        platform::MainQueue::post([&ran] { ran = true; });
        QTRY_VERIFY(ran);
    }

private slots:
    void initTestCase() { startWeb({.ticketPhone = "13800000003"}); }
    void cleanupTestCase() { stopWeb(); }

    void init() {
        resetWeb();
        buildShell();
    }

    void pageDrivesTheBridge_data() {
        QTest::addColumn<QString>("host");   // where the attack page lives
        QTest::addColumn<QString>("how");    // how it navigates (see the sandbox's trust pages)
        QTest::addColumn<QString>("reach");  // typed, link (from an own page), redirect (own to it)
        QTest::addColumn<QString>("target"); // "logout", "LOGOUT" (upper-case scheme) or "home" (a site path)
        QTest::addColumn<bool>("acts");

        const QStringList means = {"script",    "replace",   "meta",  "form-get",
                                   "form-post", "open-self", "later", "frame-top"};
        for (const QString& how : means) {
            QTest::addRow("own %s typed acts", qPrintable(how)) << "www.vexlo.localhost" << how << "typed"
                                                                << "logout" << true;
            for (const QString reach : {"typed", "link", "redirect"})
                QTest::addRow("outside %s %s", qPrintable(how), qPrintable(reach))
                    << "other.localhost" << how << reach << "logout" << false;
        }
        QTest::newRow("own script by link acts") << "www.vexlo.localhost"
                                                 << "script"
                                                 << "link"
                                                 << "logout" << true;
        QTest::newRow("own script by own redirect acts") << "www.vexlo.localhost"
                                                         << "script"
                                                         << "redirect"
                                                         << "logout" << true;
        QTest::newRow("own frame link clicked acts") << "www.vexlo.localhost"
                                                     << "frame-link"
                                                     << "typed"
                                                     << "logout" << true;
        QTest::newRow("outside frame link clicked on an own page") << "other.localhost"
                                                                   << "frame-link"
                                                                   << "typed"
                                                                   << "logout" << false;
        // An outside frame (an advertisement) does not take the page's own links with it.
        QTest::newRow("own link beside an outside frame acts") << "other.localhost"
                                                               << "page-link"
                                                               << "typed"
                                                               << "logout" << true;
        // A frame's own navigation: an own frame uses the bridge as its page does, an outside one
        // cannot (moving the page without a click the engine refuses by itself).
        QTest::newRow("own frame script acts") << "www.vexlo.localhost"
                                               << "inframe-script"
                                               << "typed"
                                               << "logout" << true;
        QTest::newRow("outside frame script on an own page") << "other.localhost"
                                                             << "inframe-script"
                                                             << "typed"
                                                             << "logout" << false;
        for (const QString reach : {"typed", "link", "redirect"}) {
            QTest::addRow("outside upper-case scheme %s", qPrintable(reach)) << "other.localhost"
                                                                             << "script" << reach << "LOGOUT" << false;
            QTest::addRow("outside site path %s", qPrintable(reach)) << "other.localhost"
                                                                     << "script" << reach << "home" << false;
        }
        QTest::newRow("own site path acts") << "www.vexlo.localhost"
                                            << "script"
                                            << "typed"
                                            << "home" << true;
        QTest::newRow("look-alike host typed") << "www.vexlo.localhost.other.localhost"
                                               << "script"
                                               << "typed"
                                               << "logout" << false;
        QTest::newRow("look-alike host by link") << "www.vexlo.localhost.other.localhost"
                                                 << "later"
                                                 << "link"
                                                 << "logout" << false;
    }
    void pageDrivesTheBridge() {
        QFETCH(QString, host);
        QFETCH(QString, how);
        QFETCH(QString, reach);
        QFETCH(QString, target);
        QFETCH(bool, acts);

        const QString to = target == "logout" ? kLogout : target == "LOGOUT" ? kLogoutUpper : own("/cfloanmoney/show");
        // Fixed paths: the sandbox builds every address itself, so nothing rides in a query.
        const QString key = host == "www.vexlo.localhost" ? "own" : host == "other.localhost" ? "other" : "lookalike";
        QString first;
        if (how == "frame-link" || how == "page-link")
            first = own(QStringLiteral("/trust/framed/%1/%2").arg(key, target));
        else if (how.startsWith("inframe-"))
            first = own(QStringLiteral("/trust/inframe/%1/%2/%3").arg(key, how.mid(8), target));
        else if (reach == "typed")
            first = m_sandbox.url(host, QStringLiteral("/trust/at/%1/%2").arg(how, target));
        else
            first = own(QStringLiteral("/trust/via/%1/%2/%3/%4").arg(reach, key, how, target));

        WebViewController* container = WebViewController::openWebViewWithURL(first, stack(0)->topViewController());
        QVERIFY(container);
        QPointer<WebViewController> guard(container);
        QSignalSpy decided(container->webView(), &platform::WebView::navigationDecided);
        const QString before = container->URL();
        if (reach == "link") {
            QTRY_VERIFY_WITH_TIMEOUT(!container->isFirstRequest(), kLoadMs);
            QVERIFY(test::clickElement(container->webView(), "go"));
        } else if (how == "frame-link" || how == "page-link") {
            QTRY_VERIFY_WITH_TIMEOUT(!container->isFirstRequest(), kLoadMs);
            QTRY_COMPARE_WITH_TIMEOUT(container->webView()->title(), QString("frame loaded"), kLoadMs);
            QVERIFY(test::clickElement(container->webView(), how == "frame-link" ? "frame" : "top"));
        }

        // The engine has put the bridge's navigation (of the page or of a frame) to the container, and
        // whatever it posted has run.
        const auto reached = [&] {
            for (const QList<QVariant>& call : decided) {
                if (isTarget(call.at(0).toUrl(), to))
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(reached(), kLoadMs);
        drainMainQueue();

        if (acts) {
            if (target == "home") {
                QTRY_VERIFY_WITH_TIMEOUT(!guard, kLoadMs); // the home tab pops to its root
            } else {
                QVERIFY(ticket().isEmpty());
                QTRY_VERIFY_WITH_TIMEOUT(!m_sandbox.requestsTo("/trust/answered").isEmpty(), kLoadMs);
            }
            return;
        }
        QCOMPARE(ticket(), m_ticket);
        QVERIFY(guard);
        QCOMPARE(stack(0)->topViewController(), container);
        QCOMPARE(m_tabs->selectedIndex(), 0);
        QCOMPARE(container->URL(), before);
        QVERIFY(m_sandbox.requestsTo("/trust/answered").isEmpty());
        QVERIFY(m_sandbox.requestsTo("/cfloanmoney/show").isEmpty());
    }

    // Plain pages of the service load whatever came before them or sits beside them, and the load
    // ends with the page: no overlay left behind.
    void plainOwnPagesLoad_data() {
        QTest::addColumn<QString>("start"); // "typed" (the container's own load) or a page and its link
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("landing");
        const QString back = own("/trust/landed");
        const QString away = host("other.localhost", "/redirect?to=" + QUrl::toPercentEncoding(back));
        QTest::newRow("own -> outside -> own redirects, typed")
            << "typed"
            << "/redirect?to=" + QString::fromLatin1(QUrl::toPercentEncoding(away)) << ""
            << "/trust/landed";
        QTest::newRow("own -> outside -> own redirects, by link") << "page"
                                                                  << "/trust/roundtrip"
                                                                  << "go"
                                                                  << "/trust/landed";
        QTest::newRow("own link beside an outside frame") << "page"
                                                          << "/trust/framed/other/page"
                                                          << "top"
                                                          << "/trust/landed";
    }
    void plainOwnPagesLoad() {
        QFETCH(QString, start);
        QFETCH(QString, path);
        QFETCH(QString, link);
        QFETCH(QString, landing);

        QPointer<WebViewController> container =
            WebViewController::openWebViewWithURL(own(path), stack(0)->topViewController());
        QVERIFY(container);
        if (start == "page") {
            QVERIFY(waitLoaded(container));
            if (path.startsWith("/trust/framed/"))
                QTRY_COMPARE_WITH_TIMEOUT(container->webView()->title(), QString("frame loaded"), kLoadMs);
            QVERIFY(test::clickElement(container->webView(), link));
        }
        QTRY_COMPARE_WITH_TIMEOUT(container->webView()->url().path(), landing, kLoadMs);
        QTRY_VERIFY_WITH_TIMEOUT(!container->webView()->isLoading(), kLoadMs);
        QVERIFY(!m_sandbox.requestsTo(landing).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!container->isFirstRequest(), kLoadMs);
        QTRY_VERIFY_WITH_TIMEOUT(!platform::viewWithTag(container->view(), ShowTipManager::kLoadingViewTag), kLoadMs);
        QCOMPARE(ticket(), m_ticket);
        QCOMPARE(stack(0)->topViewController(), container.data());
        QCOMPARE(m_tabs->selectedIndex(), 0);
    }
    // An outside frame (an advertisement) takes nothing from the page's own links: each site path
    // runs its action, the tab switches with their pages.
    void ownSitePathLinkBesideAnOutsideFrameActs_data() {
        QTest::addColumn<QString>("link");   // a site path by its fixture name (see the sandbox's trust pages)
        QTest::addColumn<QString>("effect"); // what its action does
        QTest::addColumn<bool>("loads");
        QTest::newRow("/cfloanmoney/show") << "loan"
                                           << "home" << false;
        QTest::newRow("/") << "root"
                           << "home" << false;
        QTest::newRow("/login") << "login"
                                << "login" << false;
        QTest::newRow("/register") << "register"
                                   << "register" << false;
        QTest::newRow("/vrealname") << "vrealname"
                                    << "vrealname" << false;
        QTest::newRow("/help/help-center") << "help"
                                           << "help" << true;
        QTest::newRow("/cfconsumeraccount/showzichan") << "zichan"
                                                       << "account" << true;
    }
    void ownSitePathLinkBesideAnOutsideFrameActs() {
        QFETCH(QString, link);
        QFETCH(QString, effect);
        QFETCH(bool, loads);

        QPointer<WebViewController> container =
            WebViewController::openWebViewWithURL(own("/trust/framed/other/" + link), stack(0)->topViewController());
        QVERIFY(waitLoaded(container));
        QTRY_COMPARE_WITH_TIMEOUT(container->webView()->title(), QString("frame loaded"), kLoadMs);
        QVERIFY(test::clickElement(container->webView(), "top"));
        QTRY_VERIFY_WITH_TIMEOUT(acted(effect), kLoadMs);
        if (loads) {
            QVERIFY(container);
            QTRY_VERIFY_WITH_TIMEOUT(container->webView()->url().path() != "/trust/framed/other/" + link, kLoadMs);
            QVERIFY(QUrl(container->URL()).path() == container->webView()->url().path());
        }
        // The login screen the register path shows signs out as it appears.
        if (effect != "register")
            QCOMPARE(ticket(), m_ticket);
    }

    // A frame of another site may move itself, never the page it sits in: a link aimed at the top
    // and a click handler setting top.location are refused, the own page stays with its title.
    void outsideFrameCannotReplaceThePage_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("target");
        const QString away = host("other.localhost", "/trust/replaced");
        const QString plain = own("/trust/replaced");
        QTest::newRow("target=_top link to an outside page") << "/trust/framed/other/away" << away;
        QTest::newRow("target=_top link to a plain own page") << "/trust/framed/other/plain" << plain;
        QTest::newRow("target=_top link to a tab's site path")
            << "/trust/framed/other/help" << own("/help/help-center");
        QTest::newRow("click handler setting top.location, outside page") << "/trust/framed/other/away/click" << away;
        QTest::newRow("click handler setting top.location, own page") << "/trust/framed/other/plain/click" << plain;
    }
    void outsideFrameCannotReplaceThePage() {
        QFETCH(QString, page);
        QFETCH(QString, target);

        QPointer<WebViewController> container =
            WebViewController::openWebViewWithURL(own(page), stack(0)->topViewController());
        QVERIFY(waitLoaded(container));
        QTRY_COMPARE_WITH_TIMEOUT(container->webView()->title(), QString("frame loaded"), kLoadMs);
        const QString url = container->URL();
        QSignalSpy spy(container->webView(), &platform::WebView::navigationDecided);
        QVERIFY(test::clickElement(container->webView(), "frame"));
        QVERIFY(decided(spy, target, true));

        QVERIFY(container);
        QTRY_VERIFY_WITH_TIMEOUT(!container->webView()->isLoading(), kLoadMs);
        QCOMPARE(container->webView()->url().path(), page);
        QCOMPARE(container->webView()->title(), QString("frame loaded"));
        QCOMPARE(container->URL(), url);
        QVERIFY(m_sandbox.requestsTo("/trust/replaced").isEmpty());
        QVERIFY(m_sandbox.requestsTo("/help/help-center").isEmpty());
        QVERIFY(m_hookCalls.isEmpty());
        QVERIFY(!platform::viewWithTag(container->view(), ShowTipManager::kLoadingViewTag));
        QCOMPARE(stack(0)->topViewController(), container.data());
    }

    // A window an outside frame opens is that frame's navigation, whichever way it opens it and from a
    // timer with no click: in an own page and in a root (a web tab's root) it cannot replace the page,
    // run a site path's action or reach a page that signs out; nothing of it reaches the service.
    void windowOfAnOutsideFrameIsRefused_data() {
        QTest::addColumn<bool>("root");
        QTest::addColumn<QString>("how");    // window.open, a target=_blank link, a target=_blank POST form
        QTest::addColumn<QString>("target"); // see the sandbox's trust pages
        QTest::addColumn<QString>("path");   // what the window asked for
        const QList<std::pair<QString, QString>> targets = {
            {"away", "/trust/replaced"},   {"plain", "/trust/replaced"}, {"help", "/help/help-center"},
            {"home", "/cfloanmoney/show"}, {"login", "/login"},          {"signout", "/trust/at/script/logout"},
        };
        for (const bool root : {false, true}) {
            for (const QString how : {"open", "blank", "post"}) {
                for (const auto& [target, path] : targets) {
                    QTest::addRow("%s, %s, %s", root ? "root" : "own page", qPrintable(how), qPrintable(target))
                        << root << how << target << path;
                }
            }
        }
    }
    void windowOfAnOutsideFrameIsRefused() {
        QFETCH(bool, root);
        QFETCH(QString, how);
        QFETCH(QString, target);
        QFETCH(QString, path);

        const QString page = QStringLiteral("/trust/framedopener/other/%1/%2").arg(how, target);
        QPointer<WebViewController> container;
        if (root) {
            auto* tabRoot = new WebViewController;
            tabRoot->setURL(own(page));
            tabRoot->setCanBeRootVC(true);
            buildShell(tabRoot);
            container = tabRoot;
            m_tabs->setSelectedIndex(1);
        } else {
            container = WebViewController::openWebViewWithURL(own(page), stack(0)->topViewController());
        }
        QVERIFY(container);
        QSignalSpy spy(container->webView(), &platform::WebView::navigationDecided);
        const QString to =
            path.startsWith("/trust/replaced") && target == "away" ? host("other.localhost", path) : own(path);
        QVERIFY(decided(spy, to, true));

        QVERIFY(container);
        QTRY_VERIFY_WITH_TIMEOUT(!container->webView()->isLoading(), kLoadMs);
        QCOMPARE(container->webView()->url().path(), page);
        QCOMPARE(container->webView()->title(), QString("frame loaded"));
        QCOMPARE(stack(root ? 1 : 0)->topViewController(), container.data());
        QCOMPARE(stack(root ? 1 : 0)->viewControllers().size(), root ? 1 : 2);
        QVERIFY(m_hookCalls.isEmpty());
        QCOMPARE(ticket(), m_ticket);
        QVERIFY(m_sandbox.requestsTo(path).isEmpty());
        QVERIFY(m_sandbox.requestsTo("/trust/answered").isEmpty());
        QVERIFY(!platform::viewWithTag(container->view(), ShowTipManager::kLoadingViewTag));
    }

    // The own page's own windows are its navigations: two opened in a row are both judged as the
    // page's (neither is taken for the application's own load), the last one shows in place.
    void ownPageTwoWindowsInARow() {
        QPointer<WebViewController> container =
            WebViewController::openWebViewWithURL(own("/trust/opener/twice/landed"), stack(0)->topViewController());
        QVERIFY(container);
        QList<platform::WebNavigation> seen;
        container->webView()->setNavigationDecider([&seen, container](const platform::WebNavigation& navigation) {
            if (navigation.url.path() == "/trust/landed")
                seen.append(navigation);
            return container && container->shouldStartLoad(navigation);
        });
        QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 2, kLoadMs);
        for (const platform::WebNavigation& navigation : std::as_const(seen)) {
            QVERIFY(!navigation.byApplication);
            QCOMPARE(navigation.initiator.host(), QString("www.vexlo.localhost"));
        }
        QCOMPARE(seen.at(0).url.query(), QString("n=1"));
        QCOMPARE(seen.at(1).url.query(), QString("n=2"));
        QTRY_COMPARE_WITH_TIMEOUT(container->webView()->url().query(), QString("n=2"), kLoadMs);
        QTRY_VERIFY_WITH_TIMEOUT(!container->webView()->isLoading(), kLoadMs);
        QCOMPARE(stack(0)->topViewController(), container.data());
    }

    // The bridge's answer (here the user's phone number, after a slow reply) reaches the page that
    // asked while it is still on show; an outside page the container moved to meanwhile gets nothing,
    // though it defines the function the own page named.
    void answerReachesOnlyThePageThatAsked_data() {
        QTest::addColumn<bool>("movesAway");
        QTest::newRow("own page that stays gets its answer") << false;
        QTest::newRow("outside page moved to gets nothing") << true;
    }
    void answerReachesOnlyThePageThatAsked() {
        QFETCH(bool, movesAway);
        QVERIFY(m_sandbox.setFault("/uimodifypassword/ui", QJsonObject{{"delayMs", 2500}}));
        QPointer<WebViewController> container =
            WebViewController::openWebViewWithURL(own("/trust/asker"), stack(0)->topViewController());
        QVERIFY(waitLoaded(container));
        s_dropped = false;
        s_previous = qInstallMessageHandler(watchDropped);
        const auto restore = qScopeGuard([] { qInstallMessageHandler(s_previous); });
        QVERIFY(test::clickElement(container->webView(), "ask"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_sandbox.requestsTo("/uimodifypassword/ui").isEmpty(), kLoadMs);
        if (!movesAway) {
            QTRY_VERIFY_WITH_TIMEOUT(!m_sandbox.requestsTo("/trust/grabbed").isEmpty(), kLoadMs);
            QCOMPARE(container->webView()->title(), QString("answered"));
            return;
        }
        test::evaluate(container->webView(),
                       QStringLiteral("location.href = '%1'; 0").arg(host("other.localhost", "/trust/grabber")));
        QTRY_COMPARE_WITH_TIMEOUT(container->webView()->title(), QString("grabber"), kLoadMs);
        // The answer has come: dropped, or (were it let through) reaching the outside page.
        QTRY_VERIFY_WITH_TIMEOUT(s_dropped || !m_sandbox.requestsTo("/trust/grabbed").isEmpty(), kLoadMs);
        drainMainQueue();
        QCOMPARE(container->webView()->title(), QString("grabber"));
        QVERIFY(m_sandbox.requestsTo("/trust/grabbed").isEmpty());
    }

    // After own -> 302 outside -> 302 own, what is on show is the landing page: it drives the bridge
    // by link and by script, at once and once loaded, and its script reaches a site path's action.
    void roundTripLandingDrivesTheBridge_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("target");
        QTest::newRow("logout by link") << "click"
                                        << "logout";
        QTest::newRow("logout by script once loaded") << "later"
                                                      << "logout";
        QTest::newRow("logout by script while loading") << "script"
                                                        << "logout";
        QTest::newRow("site path by script once loaded") << "later"
                                                         << "home";
    }
    void roundTripLandingDrivesTheBridge() {
        QFETCH(QString, how);
        QFETCH(QString, target);

        QPointer<WebViewController> container = WebViewController::openWebViewWithURL(
            own(QStringLiteral("/trust/roundtrip/%1/%2").arg(how, target)), stack(0)->topViewController());
        QVERIFY(waitLoaded(container));
        QVERIFY(test::clickElement(container->webView(), "go"));
        if (how == "click") {
            const QString landing = QStringLiteral("/trust/at/%1/%2").arg(how, target);
            QTRY_VERIFY_WITH_TIMEOUT(container->webView()->url().path() == landing &&
                                         container->webView()->url().host() == "www.vexlo.localhost" &&
                                         !container->webView()->isLoading(),
                                     kLoadMs);
            QVERIFY(!m_sandbox.requestsTo("/redirect").isEmpty());
            QVERIFY(test::clickElement(container->webView(), "go"));
        }
        if (target == "home") {
            QTRY_VERIFY_WITH_TIMEOUT(acted("home"), kLoadMs);
            QTRY_VERIFY_WITH_TIMEOUT(!container, kLoadMs);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!m_sandbox.requestsTo("/trust/answered").isEmpty(), kLoadMs);
        QVERIFY(ticket().isEmpty());
    }

    // A root container opens the site's pages in containers it pushes; such a container carries the
    // trust of the navigation that asked for it: an own link's page acts, an outside page's does not.
    // (The root's own decision runs a tab switch too; the close item shows on the pushed container
    // only when that container's own load acted.)
    void rootPushCarriesTrust_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<bool>("viaOutside"); // the root first moves in place to an outside page
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("acts");
        QTest::newRow("own link beside an outside frame, tab switch")
            << "/trust/framed/other/help" << false << "/help/help-center" << true;
        QTest::newRow("own link beside an outside frame, close item")
            << "/trust/framed/other/recharge" << false << "/cfconsumeraccount/recharge" << true;
        QTest::newRow("outside page's link, tab switch")
            << "/trust/via/link/other/click/help" << true << "/help/help-center" << false;
        QTest::newRow("outside page's link, close item")
            << "/trust/via/link/other/click/recharge" << true << "/cfconsumeraccount/recharge" << false;
    }
    void rootPushCarriesTrust() {
        QFETCH(QString, start);
        QFETCH(bool, viaOutside);
        QFETCH(QString, path);
        QFETCH(bool, acts);

        auto* root = new WebViewController;
        root->setURL(own(start));
        root->setCanBeRootVC(true);
        buildShell(root);
        m_tabs->setSelectedIndex(1);
        QPointer<WebViewController> guard(root);
        QVERIFY(waitLoaded(root));
        if (viaOutside) {
            QVERIFY(test::clickElement(root->webView(), "go"));
            QTRY_VERIFY_WITH_TIMEOUT(
                guard && root->webView()->url().host() == "other.localhost" && !root->webView()->isLoading(), kLoadMs);
            QVERIFY(test::clickElement(root->webView(), "go"));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(root->webView()->title(), QString("frame loaded"), kLoadMs);
            QVERIFY(test::clickElement(root->webView(), "top"));
        }

        QTRY_VERIFY_WITH_TIMEOUT(stack(1)->viewControllers().size() == 2, kLoadMs);
        QPointer<WebViewController> pushed = qobject_cast<WebViewController*>(stack(1)->topViewController());
        QVERIFY(pushed);
        QVERIFY(waitLoaded(pushed));
        QCOMPARE(pushed->webView()->url().path(), path);
        drainMainQueue();
        if (path == "/help/help-center") {
            QCOMPARE(acted("help"), acts);
        } else {
            const auto* close = qobject_cast<QAbstractButton*>(stack(1)->navigationBar()->rightView());
            QCOMPARE(close && close->text() == QStringLiteral("关闭"), acts);
        }
        QCOMPARE(ticket(), m_ticket);
    }
};

VEXLO_WEB_TEST_MAIN(TestWebBridgeTrust)

#include "tst_web_bridge_trust.moc"
