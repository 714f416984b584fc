// The news ticker row and the news popup, with the clock in the test's hand and clicks as a user
// makes them.
#include "base/models/NewsModel.h"
#include "home/ActivityView.h"
#include "home/NotificationCell.h"
#include "platform/core/Clock.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

using namespace vexlo;

namespace {

// Each of the n items gets a numbered title and content, so the text on screen shows which index
// is displayed.
QList<std::shared_ptr<NewsModel>> news(int n) {
    QList<std::shared_ptr<NewsModel>> list;
    for (int i = 0; i < n; ++i) {
        auto item = std::make_shared<NewsModel>();
        item->newsTitle = QStringLiteral("公告 %1").arg(i);
        item->newsContent = QStringLiteral("内容 %1").arg(i);
        list << item;
    }
    return list;
}

} // namespace

class TestTicker : public QObject {
    Q_OBJECT

    platform::ManualClock m_clock;
    std::unique_ptr<QWidget> m_host;
    NotificationCell* m_cell = nullptr;
    QList<qint64> m_taps;

    // The first label shows the current item and the second the next. With one item both show item
    // 0.
    QStringList titles() const { return {m_cell->notiLabel1->text(), m_cell->notiLabel2->text()}; }
    // A click where the ticker is on screen, received by whatever stands there on top.
    void tap() {
        // childAt finds the topmost widget at the cell's centre. When the popup covers the cell,
        // the popup gets the click instead.
        const QPoint at = m_cell->geometry().center();
        QWidget* target = m_host->childAt(at);
        QVERIFY(target);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(m_host.get(), at));
    }

private slots:
    // With the manual clock installed, the cell's timers fire only on advance(); cleanupTestCase
    // uninstalls it.
    void initTestCase() { platform::Clock::install(&m_clock); }
    void cleanupTestCase() { platform::Clock::install(nullptr); }

    void init() {
        m_host = std::make_unique<QWidget>();
        m_host->resize(375, 300);
        // The white background is what the popup's dimming is measured against.
        m_host->setAutoFillBackground(true);
        QPalette pal = m_host->palette();
        pal.setColor(QPalette::Window, Qt::white);
        m_host->setPalette(pal);
        m_cell = new NotificationCell(m_host.get());
        m_cell->setGeometry(0, 100, 375, NotificationCell::kRowHeight);
        m_taps.clear();
        // Every tap is recorded with its index, so tests can check what was reported and when.
        m_cell->NotiButtonPressedBlock = [this](qint64 i) { m_taps << i; };
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    }
    void cleanup() { m_host.reset(); }

    void tapBeforeAnyNewsDoesNothing() {
        tap();
        m_cell->setNotiInfoArray({});
        // A tap before any list and a tap after an empty list both report nothing and start no
        // timer.
        tap();
        QVERIFY(m_taps.isEmpty());
        QVERIFY(!m_cell->hasTimer());
    }

    void oneItemShowsTwiceWithoutTimer() {
        m_cell->setNotiInfoArray(news(1));
        QCOMPARE(titles(), (QStringList{"公告 0", "公告 0"}));
        QVERIFY(!m_cell->hasTimer());
        // Twenty seconds with a single item leave the index at 0.
        m_clock.advance(20'000);
        QCOMPARE(m_cell->currentIndex(), 0);
        tap();
        QCOMPARE(m_taps, QList<qint64>{0});
    }

    void threeItemsSlideEveryFiveSeconds() {
        m_cell->setNotiInfoArray(news(3));
        // The first slide starts at once.
        QVERIFY(m_cell->isLoop());
        QCOMPARE(titles(), (QStringList{"公告 0", "公告 1"}));
        m_clock.advance(250);
        // At 250 ms the 500 ms slide is halfway, so the background view is above its rest
        // position.
        QVERIFY(m_cell->notiBgView->y() < 0);
        tap(); // ignored while sliding
        QVERIFY(m_taps.isEmpty());
        m_clock.advance(250);
        QVERIFY(!m_cell->isLoop());
        QCOMPARE(m_cell->notiBgView->y(), 0);
        // When the slide ends, the labels have moved on one item.
        QCOMPARE(titles(), (QStringList{"公告 1", "公告 2"}));
        tap();
        QCOMPARE(m_taps, QList<qint64>{1});
        m_clock.advance(4500);
        // 4500 ms after the slide ended is 5000 ms after it started, so the next slide begins.
        QVERIFY(m_cell->isLoop());
        m_clock.advance(500);
        // The list wraps: after item 2 the second label shows item 0.
        QCOMPARE(titles(), (QStringList{"公告 2", "公告 0"}));
        m_clock.advance(5000);
        QCOMPARE(titles(), (QStringList{"公告 0", "公告 1"}));
        tap();
        // The tap reports the item on the first label, now item 0.
        QCOMPARE(m_taps, (QList<qint64>{1, 0}));
    }

    void newListsStopOrKeepTheTicker() {
        m_cell->setNotiInfoArray(news(3));
        m_clock.advance(500);
        QVERIFY(m_cell->hasTimer());
        // An empty list changes nothing.
        m_cell->setNotiInfoArray({});
        // The empty list is ignored: the old three items and the running timer stay.
        QCOMPARE(m_cell->notiInfoArray().size(), 3);
        QVERIFY(m_cell->hasTimer());
        // One item stops it; the count of slides stays.
        m_cell->setNotiInfoArray(news(1));
        QVERIFY(!m_cell->hasTimer());
        m_clock.advance(20'000);
        // One slide happened in the first 500 ms, and that count stays at 1 after the single-item
        // list stops the timer.
        QCOMPARE(m_cell->currentIndex(), 1);
        QCOMPARE(titles(), (QStringList{"公告 0", "公告 0"}));
    }

    void tapOpensThePopupWhichCoversAndCloses() {
        const auto items = news(2);
        QPointer<ActivityView> popup;
        // The callback opens the popup for the tapped item's title and content.
        m_cell->NotiButtonPressedBlock = [&](qint64 i) {
            m_taps << i;
            popup = ActivityView::showActivityInView(m_host.get(), items.at(i)->newsTitle, items.at(i)->newsContent);
        };
        m_cell->setNotiInfoArray(items);
        m_clock.advance(500);
        // After 500 ms the first slide is done, so the tap reports item 1.
        tap();
        QVERIFY(popup);
        QCOMPARE(popup->geometry(), m_host->rect());
        QCOMPARE(popup->notiTitle->text(), QStringLiteral("公告 1"));
        QCOMPARE(popup->notiLabel->text(), QStringLiteral("内容 1"));
        QVERIFY(popup->notiView->isVisible());
        // Dimmed with black at 0.7 over the white screen.
        const QImage screen = m_host->grab().toImage();
        const QColor corner = screen.pixelColor(2, 2);
        // Black at 0.7 over white leaves 255 × 0.3 = 76.5 in each channel, checked to within 2.
        QVERIFY2(qAbs(corner.red() - 76) <= 2, qPrintable(corner.name()));
        // The ticker under the layer cannot be tapped.
        tap();
        QCOMPARE(m_taps, QList<qint64>{1});
        QTest::mouseClick(popup->closeButton, Qt::LeftButton);
        // The popup may be destroyed after the click returns, so this waits for the QPointer to
        // clear.
        QTRY_VERIFY(!popup);
        tap();
        // With the popup gone, the ticker takes taps again.
        QCOMPARE(m_taps.size(), 2);
    }

    void popupShowsServerTextAsText() {
        auto* popup = ActivityView::showActivityInView(m_host.get(), QStringLiteral("<b>标题</b>"),
                                                       QStringLiteral("<a href=\"x\">链接</a>"));
        // Markup in the title and content must show as literal text.
        QCOMPARE(popup->notiTitle->textFormat(), Qt::PlainText);
        QCOMPARE(popup->notiLabel->textFormat(), Qt::PlainText);
        QCOMPARE(popup->notiTitle->text(), QStringLiteral("<b>标题</b>"));
        // Without a host view, no popup is made and null is returned.
        QVERIFY(!ActivityView::showActivityInView(nullptr, {}, {}));
    }
};

VEXLO_TEST_MAIN(TestTicker)
#include "tst_ticker.moc"
