/*
 * Tests the pull-down-to-refresh header that KZExtension attaches to a scroll view. Each test
 * drives it with sent or window-delivered mouse, touch and wheel input, then checks what the
 * header shows, where it and the content sit, and how often the refresh block ran. init builds a
 * window holding a 60-row list and attaches a header whose block counts into m_runs; cleanup
 * deletes the window, and with it the list and header, so no header or refresh carries into the
 * next test. Several tests add their own QScrollArea to the same window to reach input that a
 * QListWidget does not cover.
 */
#include "base/uikit/KZExtension.h"
#include "base/uikit/SpinnerView.h"
#include "base/uikit/TKRefreshHeader.h"
#include "platform/ui/AppWindow.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

#include <memory>

using namespace vexlo;

namespace {
// The three titles the header shows: at rest, past the release threshold, and while refreshing.
// Tests compare these texts exactly, so a change to the header's wording must be matched here.
const QString kIdle = QStringLiteral("下拉刷新");
const QString kPulling = QStringLiteral("松手刷新");
const QString kRefreshing = QStringLiteral("刷新中...");

// The pointer moves over the screen; the content under it moves too while it is pulled, so every
// event is placed from the same screen point.
void sendMouse(QWidget* target, QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
    // A move carries no changing button, while a press or release names the left button. `buttons`
    // holds what is still down, so a release passes Qt::NoButton. The local point is mapped again
    // on every call because the viewport itself is shifted while the header is out.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(target->mapFromGlobal(global)), QPointF(global), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// What the user reads in the header at each step of a drag from `start` down by `steps`.
QStringList dragTitles(QWidget* viewport, RefreshHeader* header, QPoint start, const QList<int>& steps) {
    // Every event of the drag is placed from this one screen point plus a vertical offset, so
    // content sliding under the pointer does not change how far the drag went.
    const QPoint global = viewport->mapToGlobal(start);
    QStringList seen;
    sendMouse(viewport, QEvent::MouseButtonPress, global, Qt::LeftButton);
    for (int dy : steps) {
        sendMouse(viewport, QEvent::MouseMove, global + QPoint(0, dy), Qt::LeftButton);
        // An empty string records "header hidden". The list holds one entry per move plus one
        // after the release, so six steps give seven entries.
        seen << (header->isVisible() ? header->stateLabel()->text() : QString());
    }
    // The release lands at the last step's offset, so `steps` must not be empty.
    sendMouse(viewport, QEvent::MouseButtonRelease, global + QPoint(0, steps.last()), Qt::NoButton);
    seen << (header->isVisible() ? header->stateLabel()->text() : QString());
    return seen;
}

// Wheel notches (positive: up, away from the user). From the display they reach the widget under the
// pointer and travel up to the viewport; a sent event does not travel, so it goes to the viewport.
void wheel(QWidget* target, int notches) {
    for (int i = 0; i < std::abs(notches); ++i) {
        // Each event carries an angle delta of ±120, one standard Qt wheel notch. A positive value
        // moves the content toward its top.
        const QPoint pos = target->rect().center();
        QWheelEvent event(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, notches > 0 ? 120 : -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    }
}

// Takes touches itself, as the banner does; counts the taps it sees.
class TouchPad : public QWidget {
public:
    using QWidget::QWidget;
    // Counts TouchEnd events and mouse releases inside the widget; the tests expect it to stay 0
    // when a drag was taken by the header.
    int taps = 0;

protected:
    bool event(QEvent* event) override {
        // Accepting TouchBegin keeps the whole touch sequence on this widget, so its TouchEnd
        // would count as a tap unless the header takes the sequence away.
        if (event->type() == QEvent::TouchBegin || event->type() == QEvent::TouchUpdate) {
            event->accept();
            return true;
        }
        if (event->type() == QEvent::TouchEnd) {
            ++taps;
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            // A release inside is a tap; the header takes a press back with one far outside.
            taps += rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint());
            return true;
        }
        return QWidget::event(event);
    }
};
} // namespace

class RefreshTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_window = std::make_unique<QWidget>();
        m_window->resize(platform::AppWindow::screenSize());
        m_list = new QListWidget(m_window.get());
        m_list->setGeometry(m_window->rect());
        for (int i = 0; i < 60; ++i)
            m_list->addItem(QStringLiteral("产品 %1").arg(i));
        platform::AppWindow::setKeyWindow(m_window.get());
        m_window->show();
        // The window must be exposed before the header is attached, so its geometry and visibility
        // checks see a real layout.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_runs = 0;
        // The block only counts, so each test can assert exactly how many refreshes a gesture
        // started.
        KZExtension::addPullDownToRefreshWithBlock(m_list, [this] { ++m_runs; });
        m_header = RefreshHeader::headerOf(m_list);
        // The layout checks below assume this concrete header type; the test stops here if another
        // type was attached.
        QVERIFY(qobject_cast<TKRefreshHeader*>(m_header));
    }

    void cleanup() {
        m_window.reset();
        // The key window is cleared only after the window is deleted, so the next init registers
        // its own new window.
        platform::AppWindow::setKeyWindow(nullptr);
    }

    void mouseDragShowsTheThreeTitlesAndRefreshesOnce() {
        QWidget* viewport = m_list->viewport();
        const int contentTop = viewport->y();
        QVERIFY(!m_header->isVisible());

        // Trace: the +2 move is too small to show the header (""). Moves of 30 to 100 show it at
        // rest. Moves of 140 and 180 pass the threshold, which lies between 100 and 140 pixels.
        // The release starts the refresh.
        const QStringList seen = dragTitles(viewport, m_header, QPoint(150, 40), {2, 30, 60, 100, 140, 180});
        QCOMPARE(seen, (QStringList{QString(), kIdle, kIdle, kIdle, kPulling, kPulling, kRefreshing}));
        QCOMPARE(m_runs, 1);
        QVERIFY(m_header->isRefreshing());

        // Refreshing: the header stands in a gap above the content, spinner turning, no arrow or time.
        QCOMPARE(viewport->y(), contentTop + RefreshHeader::kHeight);
        QCOMPARE(m_header->geometry().bottom() + 1, viewport->y());
        QVERIFY(m_header->loadingView()->isVisible());
        QVERIFY(m_header->loadingView()->isAnimating());
        QCOMPARE(m_header->arrowView(), nullptr);
        QVERIFY(!m_header->lastUpdatedTimeLabel()->isVisible());
        for (QLabel* label : m_header->findChildren<QLabel*>())
            QVERIFY(!label->isVisible() || label == m_header->stateLabel());

        // The spinner near the top, the title centred under it.
        QWidget* spinner = m_header->loadingView();
        // QRect::center rounds down for even widths. For a header 375 wide and a spinner 30 wide,
        // x = 172 and center = 172 + 14 = 186 = 187 - 1 + 0. For a spinner 31 wide, center = 172 +
        // 15 = 187 = 187 - 1 + 1.
        QCOMPARE(spinner->geometry().center().x(), m_header->width() / 2 - 1 + spinner->width() % 2);
        QCOMPARE(spinner->y(), 5);
        // The title takes the full header width and every row from just below the spinner to the
        // header's bottom.
        QCOMPARE(m_header->stateLabel()->geometry(), QRect(0, spinner->geometry().bottom() + 1, m_header->width(),
                                                           m_header->height() - spinner->geometry().bottom() - 1));

        // A second drag while refreshing does not start another refresh.
        dragTitles(viewport, m_header, QPoint(150, 40), {30, 160});
        QCOMPARE(m_runs, 1);

        // Stopping hides the header, puts the viewport back and resets the title, so the next pull
        // starts from the at-rest title.
        KZExtension::stopRefreshing(m_list);
        QVERIFY(!m_header->isRefreshing());
        QVERIFY(!m_header->isVisible());
        QCOMPARE(viewport->y(), contentTop);
        QCOMPARE(m_header->stateLabel()->text(), kIdle);
    }

    void pullingBackBeforeReleaseDoesNotRefresh() {
        QWidget* viewport = m_list->viewport();
        // 40 shows the at-rest title, 160 passes the threshold, and moving back to 60 drops below
        // it again. A release there hides the header without running the block.
        const QStringList seen = dragTitles(viewport, m_header, QPoint(150, 40), {40, 160, 60});
        QCOMPARE(seen, (QStringList{kIdle, kPulling, kIdle, QString()}));
        QCOMPARE(m_runs, 0);
        QCOMPARE(m_header->state(), RefreshHeader::State::Idle);
    }

    void dragOnAScrolledListScrollsNothingIntoRefresh() {
        // Away from the top, a downward drag scrolls the list back instead of pulling the header
        // out.
        m_list->verticalScrollBar()->setValue(200);
        dragTitles(m_list->viewport(), m_header, QPoint(150, 40), {100, 200});
        QCOMPARE(m_runs, 0);
        QVERIFY(!m_header->isVisible());
    }

    void clickWithoutDragStillReachesTheList() {
        const QRect row = m_list->visualItemRect(m_list->item(2));
        // A press and release with no movement must pass through to the list, which selects row 2.
        QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, row.center());
        QCOMPARE(m_list->currentRow(), 2);
        QCOMPARE(m_runs, 0);
    }

    void scrollToTopToRefreshFromAScrolledList() {
        m_list->verticalScrollBar()->setValue(300);
        // Scrolls to offset 0 and starts refreshing at once. The second call finds it already
        // refreshing and does nothing.
        KZExtension::scrollToTopToRefresh(m_list);
        QCOMPARE(m_list->verticalScrollBar()->value(), 0);
        QVERIFY(m_header->isVisible());
        QCOMPARE(m_header->stateLabel()->text(), kRefreshing);
        QCOMPARE(m_runs, 1);
        KZExtension::scrollToTopToRefresh(m_list); // already refreshing
        QCOMPARE(m_runs, 1);
    }

    void stopWhenIdleChangesNothingAndNoHeaderIsHarmless() {
        const int top = m_list->viewport()->y();
        // Stopping while at rest leaves both the state and the viewport position unchanged.
        KZExtension::stopRefreshing(m_list);
        QCOMPARE(m_header->state(), RefreshHeader::State::Idle);
        QCOMPARE(m_list->viewport()->y(), top);

        QListWidget bare(m_window.get());
        // A list with no header: both calls do nothing, and none is created.
        KZExtension::scrollToTopToRefresh(&bare);
        KZExtension::stopRefreshing(&bare);
        QCOMPARE(RefreshHeader::headerOf(&bare), nullptr);
    }

    void actionThatStopsAtOnceLeavesTheHeaderIdle() {
        // Attaching again to the same list reuses its header, which the single-child check
        // confirms. The block stops the refresh from inside the refresh itself.
        KZExtension::addPullDownToRefreshWithBlock(m_list, [this] {
            ++m_runs;
            KZExtension::stopRefreshing(m_list);
        });
        QCOMPARE(m_list->findChildren<RefreshHeader*>().size(), 1);
        RefreshHeader* header = RefreshHeader::headerOf(m_list);
        const int top = m_list->viewport()->y();
        KZExtension::scrollToTopToRefresh(m_list);
        QCOMPARE(m_runs, 1);
        // A stop made inside the block wins: the header ends at rest, hidden, with the viewport
        // back at its old place.
        QCOMPARE(header->state(), RefreshHeader::State::Idle);
        QVERIFY(!header->isVisible());
        QCOMPARE(m_list->viewport()->y(), top);
    }

    void touchDragOnAScrollAreaRefreshes() {
        QScrollArea area(m_window.get());
        area.setGeometry(m_window->rect());
        auto* content = new QWidget;
        content->resize(375, 2000);
        area.setWidget(content);
        area.show();
        int runs = 0;
        KZExtension::addPullDownToRefreshWithBlock(&area, [&] { ++runs; });
        RefreshHeader* header = RefreshHeader::headerOf(&area);

        // The touch device is created once and kept in m_touchScreen, then reused by later touch
        // tests.
        if (!m_touchScreen)
            m_touchScreen.reset(QTest::createTouchDevice());
        QPointingDevice* screen = m_touchScreen.get();
        QPoint at(150, 40);
        // Touch points are given in window coordinates because the events go to the window.
        QTest::touchEvent(m_window.get(), screen).press(0, area.mapTo(m_window.get(), at));
        QStringList seen;
        for (int dy : {20, 60, 140}) {
            QTest::touchEvent(m_window.get(), screen).move(0, area.mapTo(m_window.get(), at + QPoint(0, dy)));
            seen << header->stateLabel()->text();
        }
        QTest::touchEvent(m_window.get(), screen).release(0, area.mapTo(m_window.get(), at + QPoint(0, 140)));
        seen << header->stateLabel()->text();
        // Titles are read here whether or not the header is visible, so the +20 step reads the
        // at-rest title.
        QCOMPARE(seen, (QStringList{kIdle, kIdle, kPulling, kRefreshing}));
        QCOMPARE(runs, 1);
    }

    // Through the window, as the display delivers them: the press, moves and release go to the
    // widget under the pointer, here a button on the content, before the viewport would see them.
    void dragStartingOnAButtonOfTheContentRefreshesWithoutClickingIt() {
        QScrollArea area(m_window.get());
        area.setGeometry(m_window->rect());
        auto* content = new QWidget;
        content->resize(375, 2000);
        auto* button = new QPushButton(QStringLiteral("购买"), content);
        button->setGeometry(50, 20, 250, 120);
        area.setWidget(content);
        area.show();
        int runs = 0;
        int clicks = 0;
        connect(button, &QPushButton::clicked, this, [&] { ++clicks; });
        KZExtension::addPullDownToRefreshWithBlock(&area, [&] { ++runs; });
        RefreshHeader* header = RefreshHeader::headerOf(&area);

        QWindow* window = m_window->windowHandle();
        // The press point lies inside the button (content rect 50,20 250×120), so the button is
        // pressed first.
        const QPoint at = button->mapTo(m_window.get(), QPoint(100, 20));
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        QVERIFY(button->isDown());
        QStringList seen;
        for (int dy : {2, 40, 80, 140}) {
            QTest::mouseMove(window, at + QPoint(0, dy));
            seen << (header->isVisible() ? header->stateLabel()->text() : QString());
        }
        // Once the drag becomes a pull, the header takes the press back and the button is no
        // longer down, so the release clicks nothing.
        QVERIFY(!button->isDown());
        QTest::mouseRelease(window, Qt::LeftButton, {}, at + QPoint(0, 140));
        QCOMPARE(seen, (QStringList{QString(), kIdle, kIdle, kPulling}));
        QCOMPARE(runs, 1);
        QCOMPARE(clicks, 0);

        // A click without a drag is still the button's.
        KZExtension::stopRefreshing(&area);
        // After the refresh is stopped, a click without movement at the same point still reaches
        // the button.
        QTest::mouseClick(window, Qt::LeftButton, {}, at);
        QCOMPARE(clicks, 1);
        QCOMPARE(runs, 1);
    }

    void touchDragStartingOnAWidgetThatTakesTouchesRefreshesWithoutATap() {
        QScrollArea area(m_window.get());
        area.setGeometry(m_window->rect());
        auto* content = new QWidget;
        content->resize(375, 2000);
        auto* pad = new TouchPad(content);
        pad->setAttribute(Qt::WA_AcceptTouchEvents);
        // The pad covers the top 164 pixels of the content, so the touch starts on it.
        pad->setGeometry(0, 0, 375, 164);
        area.setWidget(content);
        area.show();
        int runs = 0;
        KZExtension::addPullDownToRefreshWithBlock(&area, [&] { ++runs; });

        if (!m_touchScreen)
            m_touchScreen.reset(QTest::createTouchDevice());
        const QPoint at = pad->mapTo(m_window.get(), QPoint(150, 40));
        QTest::touchEvent(m_window.get(), m_touchScreen.get()).press(0, at);
        for (int dy : {20, 60, 140})
            QTest::touchEvent(m_window.get(), m_touchScreen.get()).move(0, at + QPoint(0, dy));
        QTest::touchEvent(m_window.get(), m_touchScreen.get()).release(0, at + QPoint(0, 140));
        QCOMPARE(runs, 1);
        // The header took the touch sequence, so the pad saw neither a TouchEnd nor a release
        // inside itself.
        QCOMPARE(pad->taps, 0);
    }

    void wheelUpAtTheTopPullsLikeADrag() {
        QScrollArea area(m_window.get());
        area.setGeometry(m_window->rect());
        auto* content = new QWidget;
        content->resize(375, 2000);
        area.setWidget(content);
        area.show();
        int runs = 0;
        KZExtension::addPullDownToRefreshWithBlock(&area, [&] { ++runs; });
        RefreshHeader* header = RefreshHeader::headerOf(&area);
        QWidget* viewport = area.viewport();
        // Wheel events are sent straight to the viewport because sent events do not travel up to
        // parents.
        QWidget* cell = viewport;
        const int contentTop = viewport->y();

        // One notch (three lines) is less than the drag that refreshes: the content comes back.
        wheel(cell, 1);
        QVERIFY(header->isVisible());
        QCOMPARE(header->stateLabel()->text(), kIdle);
        // The header springs back asynchronously, so the check polls the event loop until it is
        // hidden.
        QTRY_VERIFY(!header->isVisible());
        QCOMPARE(viewport->y(), contentTop);
        QCOMPARE(runs, 0);

        // Two notches pass it: once the wheel stops, refreshing starts.
        wheel(cell, 2);
        QCOMPARE(header->stateLabel()->text(), kPulling);
        QCOMPARE(runs, 0);
        // The refresh starts only after the wheel stops, later in the event loop; QTRY_COMPARE
        // polls until then.
        QTRY_COMPARE(runs, 1);
        QVERIFY(header->isRefreshing());
        wheel(cell, 2); // nothing more while refreshing
        KZExtension::stopRefreshing(&area);
        QCOMPARE(runs, 1);

        // Away from the top the wheel scrolls the list, and reaching the top is no pull.
        wheel(cell, -2);
        QVERIFY(area.verticalScrollBar()->value() > 0);
        wheel(cell, 2);
        QCOMPARE(area.verticalScrollBar()->value(), 0);
        QVERIFY(!header->isVisible());
        // Posted events are drained so that any delayed pull or refresh would already have run
        // before the count is checked.
        QVERIFY(test::drainPostedEvents());
        QCOMPARE(runs, 1);
    }

private:
    std::unique_ptr<QWidget> m_window;
    QListWidget* m_list = nullptr;
    RefreshHeader* m_header = nullptr;
    int m_runs = 0;
    // Kept across tests, so the touch device is created only once per run.
    std::unique_ptr<QPointingDevice> m_touchScreen;
};

VEXLO_TEST_MAIN(RefreshTest)
#include "tst_refresh.moc"
