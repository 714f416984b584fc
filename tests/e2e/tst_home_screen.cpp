// The home screen against the sandbox's app API: section plans from replies, first-load failures and
// their reload, a failure over a shown page, the bar's fade and a refresh that restarts a running load.
// Nothing here opens a web page, so the web engine stays off.
#include "HomeData.h"
#include "base/models/ManageHomePageModel.h"
#include "base/uikit/NetworkErrorView.h"
#include "base/uikit/RefreshHeader.h"
#include "base/uikit/ShowTipManager.h"
#include "base/uikit/TipHud.h"
#include "home/ImageScrollView.h"
#include "home/ManageMoneyViewController.h"
#include "platform/core/AppConfig.h"
#include "platform/core/Clock.h"
#include "platform/core/NetworkAccess.h"
#include "platform/ui/AppWindow.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/ViewTags.h"
#include "support/SandboxProcess.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

using namespace vexlo;

namespace {

// Path of the home page request. Faults are set on it and the sandbox's request log is counted by
// it.
const QString kHomePath = QStringLiteral("/api/cfloanmoney/show");
// One-letter aliases for the cell names, so the expected plans below read as short rows such as
// {N, P}.
const QString N = ManageMoneyViewController::kNotificationCell;
const QString P = ManageMoneyViewController::kPlanCell;
const QString H = ManageMoneyViewController::kHotProductCell;
const QString R = ManageMoneyViewController::kProductCell;
const QString J = ManageMoneyViewController::kPiaoJuCell;
const QString O = ManageMoneyViewController::kOtherProductCell;

// Row heights as the home list lays them out, in points.
int rowHeight(const QString& name) {
    // Names missing from the map get 44. For example, rowHeight(H) is 200 and rowHeight of any
    // unlisted name is 44.
    static const QMap<QString, int> heights{{N, 40}, {P, 60}, {H, 200}, {R, 145}, {J, 175}, {O, 60}};
    return heights.value(name, 44);
}

void sendMouse(QWidget* target, QEvent::Type type, QPoint global, Qt::MouseButton button) {
    // On release no button is still held, so buttons is NoButton; for press and move the given
    // button counts as held.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(target->mapFromGlobal(global)), QPointF(global), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

double barAlpha(QWidget* bar) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(bar->graphicsEffect());
    // A bar without an opacity effect counts as fully opaque.
    return effect ? effect->opacity() : 1.0;
}

QStringList tipTexts() {
    QStringList texts;
    // Both the label and the details text of every HUD in the key window are collected, so
    // contains() matches a message in either place.
    for (TipHud* hud : TipHud::hudsInView(platform::AppWindow::keyWindow()))
        texts << hud->labelText() << hud->detailsText();
    return texts;
}

} // namespace

class TestHomeScreen : public QObject {
    Q_OBJECT
private:
    test::SandboxProcess m_sandbox;
    platform::ManualClock m_clock;
    std::unique_ptr<platform::PhoneWindow> m_window;
    QPointer<ManageMoneyViewController> m_home;
    std::unique_ptr<QSignalSpy> m_shown;

    // A fresh home screen on the window: its first load starts as it appears.
    void openHome() {
        m_home = new ManageMoneyViewController;
        m_shown = std::make_unique<QSignalSpy>(m_home.data(), &ManageMoneyViewController::pageShown);
        m_window->setRootViewController(new platform::NavigationController(m_home));
    }

    NetworkErrorView* errorView() const {
        // Searches the background view's subtree for the overlay's tag; null while no error
        // overlay is shown.
        return qobject_cast<NetworkErrorView*>(platform::viewWithTag(m_home->bgView(), NetworkErrorView::kTag, true));
    }

    RefreshHeader* header() const { return RefreshHeader::headerOf(m_home->tableView()); }

    // The user drags the list down by `dy` from near its top; `release` ends the drag.
    void drag(int dy, bool release = true) {
        QWidget* viewport = m_home->tableView()->viewport();
        const QPoint global = viewport->mapToGlobal(QPoint(150, 120));
        // The press lands at (150, 120) in the viewport, and the moves go down in 10-point steps
        // up to dy. For example, dy 200 gives 20 moves, and dy 0 gives none, just a press and a
        // release at the same point.
        sendMouse(viewport, QEvent::MouseButtonPress, global, Qt::LeftButton);
        for (int step = 10; step <= dy; step += 10)
            sendMouse(viewport, QEvent::MouseMove, global + QPoint(0, step), Qt::LeftButton);
        if (release)
            sendMouse(viewport, QEvent::MouseButtonRelease, global + QPoint(0, dy), Qt::LeftButton);
    }

    // The paths of the exchanges that end from now on, while `context` lives.
    const QStringList& endedExchanges(QObject* context) {
        // Clears the list and returns the member by reference, so callers see paths arrive as
        // exchanges end. The connection lasts only as long as context.
        m_ended.clear();
        connect(platform::NetworkAccess::manager(), &QNetworkAccessManager::finished, context,
                [this](QNetworkReply* reply) { m_ended << reply->url().path(); });
        return m_ended;
    }
    QStringList m_ended;

    void openLoadedHome() {
        openHome();
        QTRY_COMPARE(m_shown->size(), 1);
        QTRY_VERIFY(!header()->isRefreshing());
    }

private slots:
    void initTestCase() {
        platform::Clock::install(&m_clock);
        QVERIFY(m_sandbox.start());
        ShowTipManager::installRequestHooks();
    }

    void cleanupTestCase() { platform::Clock::install(nullptr); }

    void init() {
        // Each test starts with no faults, an empty request log, the app pointed at the sandbox
        // and the default home data, so request counts start at zero.
        m_sandbox.clearFaults();
        m_sandbox.clearLog();
        platform::AppConfig::setPortOverride(m_sandbox.port());
        QVERIFY(m_sandbox.setHomeData(test::HomeData().json()));
        m_window = std::make_unique<platform::PhoneWindow>();
        m_window->show();
    }

    void cleanup() {
        m_shown.reset();
        m_window.reset();
        // Advancing the manual clock lets timed tips expire before the next test.
        m_clock.advance(2000); // tips go
        test::drainPostedEvents();
    }

    void sectionPlan_data() {
        QTest::addColumn<QJsonObject>("data");
        // plan is a list of sections, each a list of cell names in row order; carousel says
        // whether the banner view should show.
        QTest::addColumn<QList<QStringList>>("plan");
        QTest::addColumn<bool>("carousel");

        QTest::newRow("all lists empty: plan and other rows, no header")
            << QJsonObject{{"banners", QJsonArray()}, {"newsList", QJsonArray()}, {"productList", QJsonArray()}}
            << QList<QStringList>{{P}, {O, O}} << false;
        test::HomeData newsNewbieProducts;
        newsNewbieProducts.piaoju = false;
        QTest::newRow("news, newcomer and three products")
            << newsNewbieProducts.json() << QList<QStringList>{{N, P}, {H}, {R, R, R}, {O, O}} << true;
        test::HomeData noNewbie;
        noNewbie.newbie = false;
        noNewbie.products = 2;
        QTest::newRow("products without a newcomer: second section")
            << noNewbie.json() << QList<QStringList>{{N, P}, {R, R}, {J}, {O, O}} << true;
        QTest::newRow("bill-backed loan present")
            << test::HomeData().json() << QList<QStringList>{{N, P}, {H}, {R, R, R}, {J}, {O, O}} << true;
        test::HomeData noBanners;
        noBanners.banners = false;
        noBanners.news = false;
        QTest::newRow("no banners, no news")
            << noBanners.json() << QList<QStringList>{{P}, {H}, {R, R, R}, {J}, {O, O}} << false;
        QTest::newRow("wrong types count as empty")
            << QJsonObject{{"banners", "none"}, {"newsList", 3}, {"productList", QJsonObject()}, {"newbieProduct", ""}}
            << QList<QStringList>{{P}, {O, O}} << false;
    }
    void sectionPlan() {
        QFETCH(QJsonObject, data);
        QFETCH(QList<QStringList>, plan);
        QFETCH(bool, carousel);
        QVERIFY(m_sandbox.setHomeData(data));
        openHome();
        QTRY_COMPARE(m_shown->size(), 1);

        QCOMPARE(m_home->cellNameArray(), plan);
        auto* banners = m_home->view()->findChild<ImageScrollView*>();
        QCOMPARE(banners && banners->isVisible(), carousel);
        const int width = platform::AppWindow::screenSize().width();

        // Cells shown in plan order, one under the other; the product header right above the products.
        int y = carousel ? int(width * 164.0 / 375.0) : 0;
        bool sawProducts = false;
        // y follows the layout: each row adds its height, a product section adds its 40-point
        // header first, and every section adds a 10-point gap after it. With no banners and no
        // news at width 375, P sits at 0, H at 70, the header at 280 and the three product rows at
        // 320, 465 and 610.
        for (int s = 0; s < plan.size(); ++s) {
            if (plan[s].contains(R)) {
                sawProducts = true;
                QWidget* productHeader = m_home->productSectionHeaderView();
                QVERIFY(productHeader->isVisible());
                QCOMPARE(productHeader->geometry(), QRect(0, y, width, 40));
                y += 40;
            }
            for (int r = 0; r < plan[s].size(); ++r) {
                // Only the rows near the visible part of the list have cells: bring each into view.
                m_home->scrollToRow(s, r);
                QWidget* cell = m_home->cellAt(s, r);
                QVERIFY2(cell, qPrintable(QString("%1/%2").arg(s).arg(r)));
                QCOMPARE(cell->objectName(), plan[s][r]);
                QVERIFY(cell->isVisible());
                QCOMPARE(cell->geometry(), QRect(0, y, width, rowHeight(plan[s][r])));
                y += rowHeight(plan[s][r]);
            }
            y += 10;
        }
        QCOMPARE(m_home->productSectionHeaderView()->isVisible(), sawProducts);
        // No cell exists for a section past the end of the plan.
        QVERIFY(!m_home->cellAt(plan.size(), 0));
        QVERIFY(!errorView());
    }

    void firstLoadFailureShowsOverlayAndReloads_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QString>("text");
        QTest::newRow("connection refused") << "refused" << QJsonObject() << "网络错误,请检查网络";
        QTest::newRow("HTTP 500") << "" << QJsonObject{{"status", 500}, {"body", R"({"code":0,"data":{}})"}}
                                  << "网络错误,请检查网络";
        QTest::newRow("empty body") << "" << QJsonObject{{"body", ""}} << "服务器出现错误";
        QTest::newRow("code not 0 with msg")
            << "" << QJsonObject{{"body", R"({"code":7,"msg":"系统维护中"})"}} << "系统维护中";
    }
    void firstLoadFailureShowsOverlayAndReloads() {
        // "refused" points the app at a closed port. Every other row sets its fault on the home
        // path instead.
        QFETCH(QString, failure);
        QFETCH(QJsonObject, fault);
        QFETCH(QString, text);
        if (failure == "refused")
            platform::AppConfig::setPortOverride(test::SandboxProcess::closedPort());
        else
            QVERIFY(m_sandbox.setFault(kHomePath, fault));
        openHome();

        QTRY_VERIFY(errorView());
        QCOMPARE(errorView()->errorLabel()->text(), text);
        QVERIFY(errorView()->isVisible());
        QVERIFY(m_home->customNavBar()->isVisible());
        // Over the error overlay the custom bar is shown fully opaque.
        QCOMPARE(barAlpha(m_home->customNavBar()), 1.0);
        QTRY_VERIFY(!header()->isRefreshing());
        // No page arrived, so the plan stays empty.
        QVERIFY(m_home->cellNameArray().isEmpty());

        // Restoring the port and clearing faults and the log before the click means the retry is
        // the only logged request and it succeeds.
        platform::AppConfig::setPortOverride(m_sandbox.port());
        m_sandbox.clearFaults();
        m_sandbox.clearLog();
        QTest::mouseClick(errorView()->refreshButton(), Qt::LeftButton);
        QTRY_COMPARE(m_sandbox.requestsTo(kHomePath).size(), 1);
        QTRY_COMPARE(m_shown->size(), 1);
        QVERIFY(!errorView());
        QVERIFY(!m_home->cellNameArray().isEmpty());
        // The page is back at offset 0 under its banner: the bar is no longer the error view's opaque one.
        QTRY_VERIFY(!header()->isRefreshing());
        QVERIFY(!m_home->customNavBar()->isVisible() || barAlpha(m_home->customNavBar()) == 0.0);
    }

    void failureOverAShownPageIsATipOnly() {
        openLoadedHome();
        const QList<QStringList> plan = m_home->cellNameArray();
        QWidget* firstCell = m_home->cellAt(0, 0);
        QVERIFY(m_sandbox.setFault(kHomePath, QJsonObject{{"body", R"({"code":9,"msg":"系统繁忙"})"}}));

        drag(200); // pull to refresh
        // Two requests: the first load and the pull (init cleared the log).
        QTRY_COMPARE(m_sandbox.requestsTo(kHomePath).size(), 2);
        QTRY_VERIFY(tipTexts().contains("系统繁忙"));
        QTRY_VERIFY(!header()->isRefreshing());
        QVERIFY(!errorView());
        // The failed refresh leaves the shown page untouched: same plan, same first cell widget,
        // and no second pageShown.
        QCOMPARE(m_home->cellNameArray(), plan);
        QCOMPARE(m_home->cellAt(0, 0), firstCell);
        QCOMPARE(m_shown->size(), 1);
    }

    void barFollowsTheScroll() {
        openLoadedHome();
        QWidget* bar = m_home->customNavBar();
        // At offset 0, under the banner, the bar is fully clear.
        QCOMPARE(barAlpha(bar), 0.0);
        const int carouselHeight = int(platform::AppWindow::screenSize().width() * 164.0 / 375.0);

        // The checks expect the bar's alpha to follow the offset as a share of the carousel
        // height, reaching 1 at or past that height: half the height gives 0.5.
        m_home->tableView()->verticalScrollBar()->setValue(carouselHeight / 2);
        QVERIFY(bar->isVisible());
        QCOMPARE(barAlpha(bar), 0.5);

        m_home->tableView()->verticalScrollBar()->setValue(carouselHeight * 2);
        QCOMPARE(barAlpha(bar), 1.0);

        m_home->tableView()->verticalScrollBar()->setValue(carouselHeight / 2);
        QCOMPARE(barAlpha(bar), 0.5);
        // Back to the top with the wheel, in steps that pass no offset near 0: as clear as at the start.
        for (int notch = 0; notch < 2; ++notch) {
            QWidget* viewport = m_home->tableView()->viewport();
            const QPoint at = viewport->rect().center();
            QWheelEvent up(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                           Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &up);
        }
        QCOMPARE(m_home->tableView()->verticalScrollBar()->value(), 0);
        QVERIFY(bar->isVisible());
        QCOMPARE(barAlpha(bar), 0.0);

        // Pulling past the top without letting go hides the bar. drag(0) then ends the gesture
        // with a press and release in place.
        drag(40, false);
        QTRY_VERIFY(!bar->isVisible());
        drag(0);
    }

    void restartedLoadKeepsTheHeaderTurning() {
        openLoadedHome();
        // The 1500 ms delay keeps the pulled load on its way while the second start is made.
        QVERIFY(m_sandbox.setFault(kHomePath, QJsonObject{{"delayMs", 1500}}));
        m_sandbox.clearLog();

        drag(200);
        QVERIFY(header()->isRefreshing());
        QTRY_COMPARE(m_sandbox.requestsTo(kHomePath).size(), 1);
        m_home->requestPageData(); // a second start while the first is on its way
        QTRY_COMPARE(m_sandbox.requestsTo(kHomePath).size(), 2);
        QVERIFY(test::drainPostedEvents()); // the cancelled exchange has ended by now
        // The header keeps turning after the first exchange is cancelled: only the later one may
        // end the refresh.
        QVERIFY(header()->isRefreshing());

        // The 10-second wait covers the delayed reply of the restarted load.
        QTRY_VERIFY_WITH_TIMEOUT(!header()->isRefreshing(), 10000);
        // Two requests were made, but only one new page is shown, so the count goes from 1 to 2.
        QCOMPARE(m_shown->size(), 2);
        // The cancelled exchange raises no tip.
        QVERIFY(tipTexts().isEmpty());
    }

    // The page asked for at launch, before any home exists: the first home takes that exchange, or
    // its outcome, and sends nothing of its own; it shows what the launch's answer held.
    void homeTakesThePageAskedAtLaunch_data() {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<bool>("endedFirst");
        QTest::addColumn<QString>("error");
        QTest::newRow("answered before the home asks") << QJsonObject() << true << QString();
        QTest::newRow("still on its way when the home asks") << QJsonObject{{"delayMs", 1500}} << false << QString();
        QTest::newRow("failed before the home asks")
            << QJsonObject{{"body", R"({"code":7,"msg":"系统维护中"})"}} << true << "系统维护中";
    }
    void homeTakesThePageAskedAtLaunch() {
        QFETCH(QJsonObject, fault);
        QFETCH(bool, endedFirst);
        QFETCH(QString, error);
        // An empty fault object means the reply is left unchanged.
        if (!fault.isEmpty())
            QVERIFY(m_sandbox.setFault(kHomePath, fault));
        // When watch goes at the end of the test, the finished-exchange connection goes with it.
        QObject watch;
        const QStringList& ended = endedExchanges(&watch);
        ManageMoneyViewController::requestPageAtLaunch();
        QTRY_COMPARE(m_sandbox.requestsTo(kHomePath).size(), 1);
        // For the delayed row, the launch exchange must still be open when the home is opened.
        if (endedFirst)
            QTRY_VERIFY(ended.contains(kHomePath));
        else
            QVERIFY(!ended.contains(kHomePath));

        openHome();
        if (error.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(m_shown->size(), 1, 10000);
            // Five sections, as in the default plan {N, P}, {H}, {R, R, R}, {J}, {O, O}.
            QCOMPARE(m_home->cellNameArray().size(), 5);
        } else {
            QTRY_VERIFY(errorView());
            QCOMPARE(errorView()->errorLabel()->text(), error);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!header()->isRefreshing(), 10000);
        // Still one request: the home used the launch's exchange or its outcome instead of sending
        // its own.
        QCOMPARE(m_sandbox.requestsTo(kHomePath).size(), 1);

        // A later home, or a pull, asks again.
        m_sandbox.clearFaults();
        drag(200);
        QTRY_COMPARE(m_sandbox.requestsTo(kHomePath).size(), 2);
        // With faults cleared, the pull succeeds. After a launch page it is the second page shown;
        // after a launch failure it is the first.
        QTRY_COMPARE(m_shown->size(), error.isEmpty() ? 2 : 1);
    }

    // Only the last launch's page counts, and only the first home takes it.
    void laterLaunchReplacesAPageNoHomeTook() {
        test::HomeData one;
        one.products = 1;
        // The first launch page holds one product, so the check below can tell which launch's
        // answer the home shows.
        QVERIFY(m_sandbox.setHomeData(one.json()));
        QObject watch;
        const QStringList& ended = endedExchanges(&watch);
        ManageMoneyViewController::requestPageAtLaunch();
        QTRY_COMPARE(ended.count(kHomePath), 1);
        QVERIFY(m_sandbox.setHomeData(test::HomeData().json()));
        ManageMoneyViewController::requestPageAtLaunch();
        QTRY_COMPARE(ended.count(kHomePath), 2);

        openHome();
        QTRY_COMPARE(m_shown->size(), 1);
        // Three products means the home shows the second launch's answer, not the first's single
        // product.
        QCOMPARE(m_home->pageDataModel()->productList.size(), 3);
        QCOMPARE(m_sandbox.requestsTo(kHomePath).size(), 2);

        // The second home finds no launch page left and sends its own request. openHome also gives
        // it a fresh spy, so its first page counts as 1.
        openHome();
        QTRY_COMPARE(m_shown->size(), 1);
        QCOMPARE(m_sandbox.requestsTo(kHomePath).size(), 3);
    }
};

VEXLO_TEST_MAIN(TestHomeScreen)
#include "tst_home_screen.moc"
