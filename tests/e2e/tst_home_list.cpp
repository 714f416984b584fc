// The home list at sizes a server may send: rows made only near the visible part and reused while
// scrolling (every row of 1,000 products shows its texts), a news ticker that keeps its place across
// reloads, a carousel of 5,000 banners that makes only the pages near view, and pictures too large
// to decode. Memory is the process's own peak figure.
#include "HomeData.h"
#include "base/uikit/RefreshHeader.h"
#include "base/uikit/ShowTipManager.h"
#include "home/HomeTableCell.h"
#include "home/ImageScrollView.h"
#include "home/ManageMoneyViewController.h"
#include "home/NotificationCell.h"
#include "home/ProductCell.h"
#include "platform/core/AppConfig.h"
#include "platform/core/Clock.h"
#include "platform/ui/ImageDownloadCache.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "support/SandboxProcess.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace vexlo;

namespace {

// The process's peak resident memory (VmHWM) in MB, -1 when unreadable; 0 where the figure is not
// checked (under AddressSanitizer).
double peakResidentMb() {
    if (!test::kPeakMemoryChecked)
        return 0;
    const qint64 kb = test::peakResidentKb();
    return kb < 0 ? -1 : kb / 1024.0;
}

QJsonArray newsItems(const QStringList& titles) {
    QJsonArray list;
    for (const QString& title : titles)
        list.append(QJsonObject{{"newsTitle", title}, {"newsContent", title + QStringLiteral("。")}});
    return list;
}

} // namespace

class TestHomeList : public QObject {
    Q_OBJECT
private:
    test::SandboxProcess m_sandbox;
    platform::ManualClock m_clock;
    QTemporaryDir m_imageDir;
    std::unique_ptr<platform::PhoneWindow> m_window;
    QPointer<ManageMoneyViewController> m_home;
    std::unique_ptr<QSignalSpy> m_shown;

    void openHome() {
        m_home = new ManageMoneyViewController;
        m_shown = std::make_unique<QSignalSpy>(m_home.data(), &ManageMoneyViewController::pageShown);
        m_window->setRootViewController(new platform::NavigationController(m_home));
        QTRY_COMPARE_WITH_TIMEOUT(m_shown->size(), 1, 20000);
        QTRY_VERIFY(!RefreshHeader::headerOf(m_home->tableView())->isRefreshing());
    }

    int cellsMade() const { return int(m_home->view()->findChildren<HomeTableCell*>().size()); }

private slots:
    void initTestCase() {
        platform::Clock::install(&m_clock);
        QVERIFY(m_sandbox.start());
        ShowTipManager::installRequestHooks();
        platform::ImageDownloadCache::shared().setDiskDirectory(m_imageDir.path());
    }

    void cleanupTestCase() { platform::Clock::install(nullptr); }

    void init() {
        platform::AppConfig::setPortOverride(m_sandbox.port());
        m_window = std::make_unique<platform::PhoneWindow>();
        m_window->show();
    }

    void cleanup() {
        m_shown.reset();
        m_window.reset();
        test::drainPostedEvents();
    }

    // Each row of the 1,000 is checked while it intersects the viewport. The test also counts the
    // distinct widgets that served those rows, so reuse shows as a small count.
    void thousandProductsScrollTopToBottomShowingEveryRow() {
        test::HomeData data;
        data.products = 1000;
        QVERIFY(m_sandbox.setHomeData(data.json()));
        openHome();
        const auto& plan = m_home->cellNameArray();
        // The products section is the one whose plan is exactly 1,000 product-cell names. indexOf
        // gives -1 when no section matches, so section > 0 means it was found and is not the first
        // section.
        const int section =
            int(plan.indexOf(QStringList(QList<QString>(1000, ManageMoneyViewController::kProductCell))));
        QVERIFY(section > 0);
        // Right after the first load, fewer than 30 cells exist for 1,000 product rows plus the
        // other sections.
        QVERIFY2(cellsMade() < 30, qPrintable(QString::number(cellsMade())));

        QScrollBar* bar = m_home->tableView()->verticalScrollBar();
        const int viewHeight = m_home->tableView()->viewport()->height();
        QVERIFY(viewHeight > 200);
        QSet<int> seen;
        QSet<QWidget*> productCells;
        // Each step moves by a third of the viewport height, so consecutive windows overlap by two
        // thirds and no row can fall between two checks. The last step is clamped to the bar's
        // maximum, and the loop ends after checking at that maximum.
        for (int top = 0;; top += viewHeight / 3) {
            bar->setValue(std::min(top, bar->maximum()));
            // The window is in content coordinates: top at the scroll value, height of the
            // viewport. That is the space rectForRow uses, since a cell's geometry is compared
            // with it directly.
            const QRect visible(0, bar->value(), m_home->tableView()->viewport()->width(), viewHeight);
            for (int row = 0; row < 1000; ++row) {
                if (!m_home->rectForRow(section, row).intersects(visible))
                    continue;
                auto* cell = qobject_cast<ProductCell*>(m_home->cellAt(section, row));
                QVERIFY2(cell && cell->isVisible(), qPrintable(QStringLiteral("row %1 has no cell").arg(row)));
                // A reused cell must sit exactly on its new row's rectangle, not where it stood
                // for an earlier row.
                QCOMPARE(cell->geometry(), m_home->rectForRow(section, row));
                // Titles number the products from 1, so row 0 carries number 1 and row 999 carries
                // number 1000.
                QCOMPARE(cell->productTitleLabel->text(), QStringLiteral("稳盈宝%1号").arg(row + 1));
                QVERIFY(cell->productDetailTitleLabel->text().contains(QStringLiteral("12人")));
                QVERIFY(cell->productPercentLabel->text().contains(QStringLiteral("8.5")));
                QCOMPARE(cell->productStatusLabel->text(), QStringLiteral("剩余份额紧张"));
                seen.insert(row);
                // Widget pointers, not rows, are collected here: the size of this set after the
                // scroll is how many cells served all 1,000 rows.
                productCells.insert(cell);
            }
            if (bar->value() >= bar->maximum())
                break;
        }
        QCOMPARE(seen.size(), 1000);
        // A handful of cells stood for all thousand rows.
        QVERIFY2(productCells.size() < 20, qPrintable(QString::number(productCells.size())));
        QVERIFY2(cellsMade() < 30, qPrintable(QString::number(cellsMade())));

        // The last other-product row is at the bottom, filled.
        const int last = int(plan.size()) - 1;
        // Row 1 of the last section must exist and show once the bar is at its maximum, proving
        // the scroll reached the end.
        QVERIFY(m_home->cellAt(last, 1));
        QVERIFY(m_home->cellAt(last, 1)->isVisible());
    }

    void tickerKeepsItsPlaceAcrossReloads() {
        QJsonObject data = test::HomeData().json();
        data.insert("newsList", newsItems({"一号公告", "二号公告", "三号公告"}));
        QVERIFY(m_sandbox.setHomeData(data));
        openHome();
        // The ticker is cell 0 of section 0; the same pointer is compared after the reload to show
        // the cell survived it.
        auto* ticker = qobject_cast<NotificationCell*>(m_home->cellAt(0, 0));
        QVERIFY(ticker);
        // The first slide starts as the list arrives; a second one 5 seconds later.
        QVERIFY(ticker->isLoop());
        // Two slides run here, each of kSlideMs, with kLoopIntervalMs of rest between them. They
        // move the index from 0 to 2, and the ticker ends at rest.
        m_clock.advance(NotificationCell::kSlideMs);
        m_clock.advance(NotificationCell::kLoopIntervalMs);
        m_clock.advance(NotificationCell::kSlideMs);
        QCOMPARE(ticker->currentIndex(), 2);
        QVERIFY(!ticker->isLoop());

        // The reload brings four items. The ticker keeps index 2, so its two labels show the third
        // and fourth items of the new list rather than restarting at the first.
        data.insert("newsList", newsItems({"甲", "乙", "丙", "丁"}));
        QVERIFY(m_sandbox.setHomeData(data));
        m_home->requestPageData();
        QTRY_COMPARE(m_shown->size(), 2);
        QCOMPARE(m_home->cellAt(0, 0), ticker);
        QCOMPARE(ticker->currentIndex(), 2);
        QVERIFY(!ticker->isLoop()); // no slide starts at the reload
        QCOMPARE(ticker->notiLabel1->text(), QStringLiteral("丙"));
        QCOMPARE(ticker->notiLabel2->text(), QStringLiteral("丁"));
        // The rhythm goes on: the next slide 5 seconds after the last one began.
        m_clock.advance(NotificationCell::kLoopIntervalMs - 2 * NotificationCell::kSlideMs);
        QVERIFY(ticker->isLoop());
        m_clock.advance(NotificationCell::kSlideMs);
        QCOMPARE(ticker->notiLabel1->text(), QStringLiteral("丁"));
        QCOMPARE(ticker->notiLabel2->text(), QStringLiteral("甲"));
    }

    void fiveThousandBannersMakeOnlyThePagesNearView() {
        QVERIFY(m_sandbox.seedHome(-1, 5000));
        openHome();
        auto* carousel = m_home->view()->findChild<ImageScrollView*>();
        QVERIFY(carousel && carousel->isVisible());
        // All 5,000 banner entries are held as data, while the image views checked next stay
        // within a small bound.
        QCOMPARE(carousel->imageArray().size(), 5000);
        // The bound is kPagesAroundView pages on each side of the current one, plus four pages of
        // slack.
        const qsizetype bound = 2 * ImageScrollView::kPagesAroundView + 4;
        QVERIFY2(carousel->imageViewArray().size() <= bound,
                 qPrintable(QString::number(carousel->imageViewArray().size())));
        // Paging on by itself makes the next pages and lets the far ones go.
        m_clock.advance(ImageScrollView::kLoopIntervalMs);
        for (int step = 0; step < 20; ++step)
            m_clock.advance(ImageScrollView::kLoopIntervalMs);
        QTRY_COMPARE(carousel->imgIndex(), 20);
        QVERIFY(carousel->imageViewArray().size() <= bound);
        // Image downloads still queued are held to the same bound, so pages far from view have not
        // asked for their pictures.
        QVERIFY2(platform::ImageDownloadCache::shared().pendingDownloads() <= bound,
                 qPrintable(QString::number(platform::ImageDownloadCache::shared().pendingDownloads())));
        const double peak = peakResidentMb();
        // A peak of -1 (unreadable) fails here. Under AddressSanitizer peakResidentMb returns 0,
        // so only the 250 MB ceiling is skipped there.
        QVERIFY2(peak >= 0 && peak < 250, qPrintable(QStringLiteral("peak %1 MB").arg(peak)));
        QVERIFY(m_sandbox.seedHome(-1, -1));
    }

    void imagesByPixelCount_data() {
        QTest::addColumn<QString>("name");
        // decoded says whether the named image should replace the placeholder on the label.
        QTest::addColumn<bool>("decoded");
        QTest::newRow("banner 750 x 328: shown") << "banner1" << true;
        QTest::newRow("36 megapixels: never decoded, placeholder stays") << "huge" << false;
    }
    void imagesByPixelCount() {
        QFETCH(QString, name);
        QFETCH(bool, decoded);
        auto& cache = platform::ImageDownloadCache::shared();
        // Dropping the in-memory copies means the answer has to come from a download, together
        // with the unique address below.
        cache.clearMemory();
        QLabel view;
        QPixmap placeholder(10, 10);
        placeholder.fill(Qt::gray);
        // An address of its own, so no earlier test's copy answers from the cache.
        const QUrl url(platform::AppConfig::webBaseUrl() + QStringLiteral("/img/%1.png?pixels").arg(name));
        // Empty until the cache reports this address, so "no answer yet" is told apart from a
        // failed load.
        std::optional<bool> ok;
        // The view is the connection's context, so the lambda and its captured references are
        // disconnected when the view goes at the end of the function.
        connect(&cache, &platform::ImageDownloadCache::finished, &view, [&](const QUrl& done, bool loaded) {
            if (done == url)
                ok = loaded;
        });
        cache.setImage(&view, url, placeholder);
        QTRY_VERIFY_WITH_TIMEOUT(ok.has_value(), 20000);
        QCOMPARE(*ok, decoded);
        // A decoded image gives the label the banner's 750 x 328 pixmap; otherwise the 10 x 10
        // gray placeholder stays.
        QCOMPARE(view.pixmap().size(), decoded ? QSize(750, 328) : QSize(10, 10));
        QVERIFY2(peakResidentMb() < 250, qPrintable(QStringLiteral("peak %1 MB").arg(peakResidentMb())));
    }
};

VEXLO_TEST_MAIN(TestHomeList)
#include "tst_home_list.moc"
