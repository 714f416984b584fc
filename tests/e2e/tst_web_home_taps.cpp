// What a tap on the home screen opens: banners, newcomer and product rows and their buy buttons, the
// bill-backed loan row with its buy and "more" buttons, the plan buttons (with their analytics events)
// and the other-product rows. Each page is a web container pushed on the home stack.
#include "HomeData.h"
#include "base/uikit/ShowTipManager.h"
#include "home/HotProductCell.h"
#include "home/ImageScrollView.h"
#include "home/ManageMoneyViewController.h"
#include "home/PiaoJuCell.h"
#include "home/PlanCell.h"
#include "home/ProductCell.h"
#include "platform/core/Analytics.h"
#include "platform/core/AppConfig.h"
#include "platform/core/Clock.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/web/WebUserAgent.h"
#include "support/SandboxProcess.h"
#include "support/TestSupport.h"
#include "web/WebViewController.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace vexlo;

class TestHomeTaps : public QObject {
    Q_OBJECT
private:
    test::SandboxProcess m_sandbox;
    // Installed as the platform clock for the whole run and uninstalled in cleanupTestCase.
    platform::ManualClock m_clock;
    std::unique_ptr<platform::PhoneWindow> m_window;
    QPointer<platform::NavigationController> m_stack;
    // Guarded, so a home screen freed with the window reads as null.
    QPointer<ManageMoneyViewController> m_home;

    // The first cell of that kind in the plan.
    template <typename Cell> Cell* cell(const QString& name, int nth = 0) const {
        const auto& plan = m_home->cellNameArray();
        for (int s = 0; s < plan.size(); ++s) {
            for (int r = 0; r < plan[s].size(); ++r) {
                if (plan[s][r] == name && nth-- == 0) {
                    // Rows have cells only near the visible part of the list.
                    m_home->scrollToRow(s, r);
                    return qobject_cast<Cell*>(m_home->cellAt(s, r));
                }
            }
        }
        return nullptr;
    }

    void tapRow(QWidget* row) {
        // A failing QVERIFY here returns only from this helper; tapOpens checks for that
        // afterwards.
        QVERIFY(row);
        // Clicks at (8,8), near the row's top-left corner.
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(8, 8));
    }

    void tapButton(QAbstractButton* button) {
        QVERIFY(button);
        // A hidden button fails here instead of taking a click a user could not make.
        QVERIFY(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // A click in the middle of the carousel while it shows banner `index`.
    void tapBanner(int index) {
        auto* carousel = m_home->view()->findChild<ImageScrollView*>();
        QVERIFY(carousel && carousel->isVisible());
        // Shows banner `index` first, so the widget under the middle is that banner's.
        carousel->setImgIndex(index);
        const QPoint middle = carousel->rect().center();
        QWidget* target = carousel->childAt(middle);
        QVERIFY(target);
        // The carousel's middle mapped into the target's own coordinates.
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(carousel, middle));
    }

private slots:
    void initTestCase() {
        platform::Clock::install(&m_clock);
        QVERIFY(m_sandbox.start());
        ShowTipManager::installRequestHooks();
        platform::WebUserAgent::install();
        // Every row taps the same home data, set once here.
        QVERIFY(m_sandbox.setHomeData(test::HomeData().json()));
    }

    void cleanupTestCase() { platform::Clock::install(nullptr); }

    void init() {
        // Cleared per row so the comparison below sees only this tap's events.
        platform::Analytics::clearRecordedEvents();
        m_window = std::make_unique<platform::PhoneWindow>();
        m_window->show();
        m_home = new ManageMoneyViewController;
        // The spy exists before the stack shows the home page, so its first pageShown is not
        // missed.
        QSignalSpy shown(m_home.data(), &ManageMoneyViewController::pageShown);
        m_stack = new platform::NavigationController(m_home);
        m_window->setRootViewController(m_stack);
        QTRY_COMPARE(shown.size(), 1);
    }

    void cleanup() {
        // Destroying the window takes the stack and any pushed container with it; draining lets
        // their posted work run before the next row.
        m_window.reset();
        test::drainPostedEvents();
    }

    void tapOpens_data() {
        QTest::addColumn<QString>("target");
        // Pages are written with "@WEB@" so the rows don't depend on the configured web base.
        QTest::addColumn<QString>("page"); // "@WEB@" is the web base
        QTest::addColumn<QStringList>("events");
        QTest::newRow("banner with the base prefix: unchanged") << "banner 0"
                                                                << "@WEB@/activity/spring" << QStringList();
        QTest::newRow("banner path: after the base") << "banner 1"
                                                     << "@WEB@/help/security-mode" << QStringList();
        QTest::newRow("newcomer row") << "newcomer row"
                                      << "@WEB@/product/detail/1000" << QStringList();
        QTest::newRow("newcomer buy button") << "newcomer buy"
                                             << "@WEB@/product/detail/1000" << QStringList();
        QTest::newRow("second product row") << "product row 1"
                                            << "@WEB@/product/detail/1002" << QStringList();
        QTest::newRow("second product buy button") << "product buy 1"
                                                   << "@WEB@/product/detail/1002" << QStringList();
        QTest::newRow("bill-backed loan row") << "piaoju row"
                                              << "@WEB@/piaoju/detail/128" << QStringList();
        QTest::newRow("bill-backed loan buy button") << "piaoju buy"
                                                     << "@WEB@/piaoju/detail/128" << QStringList();
        QTest::newRow("bill-backed loan more") << "piaoju more"
                                               << "@WEB@/piaoju/list" << QStringList();
        // A plan button records its analytics event and pushes its page.
        QTest::newRow("plan about: event first") << "plan 1"
                                                 << "@WEB@/help/activ150507" << QStringList{"licai_guanyuHalvic"};
        QTest::newRow("plan safety") << "plan 2"
                                     << "@WEB@/help/security-mode" << QStringList{"licai_baozhang"};
        QTest::newRow("first other-product row") << "other row 0"
                                                 << "@WEB@/loanmoney/list" << QStringList();
        QTest::newRow("second other-product row") << "other row 1"
                                                  << "@WEB@/creditor/list" << QStringList();
        // An empty page means the tap pushes nothing.
        QTest::newRow("news row: nothing") << "news row"
                                           << "" << QStringList();
        QTest::newRow("plan row: nothing") << "plan row"
                                           << "" << QStringList();
    }
    void tapOpens() {
        QFETCH(QString, target);
        QFETCH(QString, page);
        QFETCH(QStringList, events);

        // Each target picks the cell and the part of it to tap; an unknown target taps nothing and
        // the checks below still run.
        if (target == "banner 0")
            tapBanner(0);
        else if (target == "banner 1")
            tapBanner(1);
        else if (target == "newcomer row")
            tapRow(cell<HotProductCell>(ManageMoneyViewController::kHotProductCell));
        else if (target == "newcomer buy")
            tapButton(cell<HotProductCell>(ManageMoneyViewController::kHotProductCell)->buyProductButton);
        else if (target == "product row 1")
            tapRow(cell<ProductCell>(ManageMoneyViewController::kProductCell, 1));
        else if (target == "product buy 1")
            tapButton(cell<ProductCell>(ManageMoneyViewController::kProductCell, 1)->productBuyButton);
        else if (target == "piaoju row")
            tapRow(cell<PiaoJuCell>(ManageMoneyViewController::kPiaoJuCell));
        else if (target == "piaoju buy")
            tapButton(cell<PiaoJuCell>(ManageMoneyViewController::kPiaoJuCell)->piaoJuBuyButton);
        else if (target == "piaoju more")
            tapButton(cell<PiaoJuCell>(ManageMoneyViewController::kPiaoJuCell)->moreButton);
        else if (target == "plan 1")
            tapButton(cell<PlanCell>(ManageMoneyViewController::kPlanCell)->button(PlanCell::kAboutTag));
        else if (target == "plan 2")
            tapButton(cell<PlanCell>(ManageMoneyViewController::kPlanCell)->button(PlanCell::kSafetyTag));
        else if (target == "other row 0")
            tapRow(cell<QWidget>(ManageMoneyViewController::kOtherProductCell, 0));
        else if (target == "other row 1")
            tapRow(cell<QWidget>(ManageMoneyViewController::kOtherProductCell, 1));
        else if (target == "news row")
            tapRow(cell<QWidget>(ManageMoneyViewController::kNotificationCell));
        else if (target == "plan row")
            tapRow(cell<QWidget>(ManageMoneyViewController::kPlanCell));
        // A failed QVERIFY inside a tap helper returns only from the helper, so the row stops
        // here.
        if (QTest::currentTestFailed())
            return;

        // The recorded events must match in order and count, with none extra.
        QCOMPARE(platform::Analytics::recordedEvents(), events);
        if (page.isEmpty()) {
            QCOMPARE(m_stack->viewControllers().size(), 1);
            return;
        }
        // Exactly one container was pushed on the home root.
        QCOMPARE(m_stack->viewControllers().size(), 2);
        auto* container = qobject_cast<WebViewController*>(m_stack->topViewController());
        QVERIFY(container);
        // The expected page is built from the configured base: "@WEB@/piaoju/list" becomes the
        // base followed by "/piaoju/list".
        page.replace("@WEB@", platform::AppConfig::webBaseUrl());
        QCOMPARE(container->URL(), page);
        // Each pushed container hides the bottom bar.
        QVERIFY(container->hidesBottomBarWhenPushed());
    }
};

VEXLO_TEST_MAIN(TestHomeTaps)
#include "tst_web_home_taps.moc"
