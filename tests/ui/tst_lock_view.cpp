/*
 * Checks the 3×3 pattern grid and the small indicator on their own, without a lock screen around
 * them. A NoticeLog delegate records the notices and indicator calls the grid makes, while
 * synthetic mouse drags through point centres, or touch events, enter patterns. The ManualClock
 * installed for the whole run decides when the red error display ends. In setting mode a pattern
 * of at least four points must be drawn twice and is saved through LockRecords into the in-memory
 * SecureStore backend, which tests can make unavailable or slow; in verify mode one drawing is
 * checked against a record stored beforehand.
 */
#include "support/TestSupport.h"

#include "base/session/LockRecords.h"
#include "base/session/UserInfoModel.h"
#include "platform/core/Clock.h"
#include "platform/core/SecureStore.h"
#include "platform/ui/StateButton.h"
#include "security/VXGestureUnlockIndicator.h"
#include "security/VXLockView.h"
#include "security/VXlockViewDelegate.h"

#include <QApplication>
#include <QPointingDevice>
#include <QtTest>

#include <memory>

using namespace vexlo;
using namespace vexlo::platform;

namespace {

// Delegate that logs what the grid reports, so tests compare whole sequences rather than single
// states.
class NoticeLog : public QObject, public VXlockViewDelegate {
public:
    // Notices in arrival order; empty ones are skipped so clearing the notice does not show up.
    QStringList notices;
    // Indicator updates as text: "all:<pattern>:<flag>" for a whole-pattern update and
    // "one:<digit>:<flag>" for a single point, with the flag written as 1 or 0.
    QStringList indicator;
    void synPasswordToIndicatorView(const QString& pattern, bool isFirst) override {
        indicator.append(QStringLiteral("all:%1:%2").arg(pattern).arg(isFirst));
    }
    void setPassWordNotice(const QString& notice) override {
        if (!notice.isEmpty())
            notices.append(notice);
    }
    void synEveryButtonWith(const QString& digit, bool sucess) override {
        indicator.append(QStringLiteral("one:%1:%2").arg(digit).arg(sucess));
    }
};

// The caller passes the buttons held: the left one for press and moves, none for the release;
// moves carry no triggering button.
void sendMouse(QWidget* w, QEvent::Type type, const QPointF& pos, Qt::MouseButtons buttons) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// A drag through the centres of the points, in order; no points is a tap in the top-left gap.
void drag(VXLockView* view, const QList<int>& tags) {
    // Each point gets a move so the grid passes over them in the given order.
    QList<QPointF> path;
    for (int tag : tags)
        path.append(view->pointFrame(tag).center());
    if (path.isEmpty())
        path.append(QPointF(2, 2));
    sendMouse(view, QEvent::MouseButtonPress, path.first(), Qt::LeftButton);
    for (const QPointF& p : path)
        sendMouse(view, QEvent::MouseMove, p, Qt::LeftButton);
    sendMouse(view, QEvent::MouseButtonRelease, path.last(), Qt::NoButton);
}

// Turns a digit string into point tags: "0124" gives 0, 1, 2, 4.
QList<int> tagsOf(const QString& digits) {
    QList<int> tags;
    for (QChar c : digits)
        tags.append(c.digitValue());
    return tags;
}

} // namespace

class TestLockView : public QObject {
    Q_OBJECT

    ManualClock m_clock;
    std::unique_ptr<NoticeLog> m_log;
    std::unique_ptr<VXLockView> m_view;

    // Replaces any earlier view and log, sets the delegate and the mode before showing, and keeps
    // the grid square, width by width.
    VXLockView* makeView(bool verifying, int width = 375) {
        m_log = std::make_unique<NoticeLog>();
        m_view = std::make_unique<VXLockView>();
        m_view->setDelegate(m_log.get());
        m_view->setVerifying(verifying);
        m_view->resize(width, width);
        m_view->show();
        return m_view.get();
    }

private slots:
    void initTestCase() {
        // Installed once for the run, unlike the lock-screen tests; the grids here read time from
        // it.
        Clock::install(&m_clock);
        SecureStore::useMemoryBackend();
        UserInfoModel::defaultUser()->setUserPhoneNumber(QStringLiteral("13800000001"));
    }
    void init() {
        // Records and an unavailable keyring left by an earlier test are wiped before each test.
        SecureStore::clearMemoryBackend();
        SecureStore::setMemoryBackendAvailable(true);
    }
    void cleanup() {
        // The view goes before its delegate so it never holds a pointer to a destroyed log.
        m_view.reset();
        m_log.reset();
    }

    // The gap follows from four equal gaps around three 60-point buttons across the width: (320 -
    // 3 × 60) / 4 = 35 and (375 - 180) / 4 = 48.75.
    void layout_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<qreal>("gap");
        QTest::newRow("320 wide") << 320 << 35.0;
        QTest::newRow("375 wide") << 375 << 48.75;
    }
    void layout() {
        QFETCH(int, width);
        QFETCH(qreal, gap);
        VXLockView* view = makeView(false, width);
        QCOMPARE(view->buttons().size(), 9);
        QCOMPARE(view->pointFrame(0), QRectF(gap, gap, 60, 60));
        // Tag 5 is row 1, column 2: x = gap + 2 × (gap + 60), y = gap + (gap + 60).
        QCOMPARE(view->pointFrame(5), QRectF(gap + 2 * (gap + 60), gap + gap + 60, 60, 60));
        // The last point ends one gap short of the bottom-right corner.
        QCOMPARE(view->pointFrame(8).bottomRight(), QPointF(width - gap, width - gap));
    }

    // Each row: the drawings in turn (the red display is let run out between them) and the notices.
    void settingSequences_data() {
        // stored is the pattern expected in the record afterwards, or empty when nothing should be
        // saved.
        QTest::addColumn<QStringList>("drawings");
        QTest::addColumn<QStringList>("notices");
        QTest::addColumn<QString>("stored");
        const QString again = VXLockView::kDrawAgainNotice;
        QTest::newRow("4 points twice") << QStringList{"0124", "0124"}
                                        << QStringList{again, VXLockView::kSetSuccessNotice} << "0124";
        QTest::newRow("3 points refused, then 4 twice")
            << QStringList{"012", "3456", "3456"}
            << QStringList{VXLockView::kTooShortNotice, again, VXLockView::kSetSuccessNotice} << "3456";
        // After a mismatch the grid starts over, so the following three-point drawing is judged as
        // a first drawing and refused as too short.
        QTest::newRow("reversed second, next is a first drawing")
            << QStringList{"0124", "4210", "012"}
            << QStringList{again, VXLockView::kMismatchNotice, VXLockView::kTooShortNotice} << "";
        // A one-point second drawing is compared, not measured: it gives the mismatch notice, not
        // the too-short one.
        QTest::newRow("short second drawing fails to match")
            << QStringList{"0124", "0"} << QStringList{again, VXLockView::kMismatchNotice} << "";
        // All nine points are accepted as a pattern.
        QTest::newRow("nine points") << QStringList{"012345678", "012345678"}
                                     << QStringList{again, VXLockView::kSetSuccessNotice} << "012345678";
    }
    void settingSequences() {
        QFETCH(QStringList, drawings);
        QFETCH(QStringList, notices);
        QFETCH(QString, stored);
        VXLockView* view = makeView(false);
        for (const QString& d : drawings) {
            drag(view, tagsOf(d));
            // Running out the error display between drawings lets a red mismatch reset before the
            // next drawing.
            m_clock.advance(VXLockView::kErrorDisplayMs);
        }
        // Saving answers asynchronously, so the notices are awaited.
        QTRY_COMPARE(m_log->notices, notices);
        QCOMPARE(LockRecords::hasRecord(), !stored.isEmpty());
        if (!stored.isEmpty()) {
            QVERIFY(LockRecords::matches(stored));
            // Only a verifier is kept, never the pattern.
            QVERIFY(!SecureStore::memoryBackendValue(LockRecords::recordKey())->contains(stored));
        }
    }

    // In verify mode a stored "0124" must be drawn in the same order; no four-point minimum
    // applies, so one point or a tap is simply a failed unlock.
    void verifySequences_data() {
        QTest::addColumn<QString>("drawing");
        QTest::addColumn<QString>("notice");
        QTest::newRow("right pattern") << "0124" << VXLockView::kUnlockSuccessNotice;
        QTest::newRow("order matters") << "4210" << VXLockView::kUnlockFailedNotice;
        QTest::newRow("one point, no minimum") << "0" << VXLockView::kUnlockFailedNotice;
        QTest::newRow("tap on no point") << "" << VXLockView::kUnlockFailedNotice;
    }
    void verifySequences() {
        QFETCH(QString, drawing);
        QFETCH(QString, notice);
        LockRecords::store(QStringLiteral("0124"));
        VXLockView* view = makeView(true);
        drag(view, tagsOf(drawing));
        // Exactly one notice per drawing in verify mode, checked at once without waiting.
        QCOMPARE(m_log->notices, QStringList{notice});
    }

    // The mode is the screen's: with a record stored, a setting grid still sets.
    void modeIsNotGuessedFromRecord() {
        LockRecords::store(QStringLiteral("0124"));
        VXLockView* view = makeView(false);
        drag(view, tagsOf("0124"));
        // A drawing matching the stored record only asks for a repeat, the first step of setting.
        QCOMPARE(m_log->notices, QStringList{VXLockView::kDrawAgainNotice});
    }

    // Keeps the press held to watch selection, the line and the indicator during a drag.
    void slidingBackAddsNothingAndLineJoinsPoints() {
        VXLockView* view = makeView(false);
        const QPointF c0 = view->pointFrame(0).center();
        const QPointF c1 = view->pointFrame(1).center();
        const QPointF c2 = view->pointFrame(2).center();
        sendMouse(view, QEvent::MouseButtonPress, c0, Qt::LeftButton);
        // Halfway between points 0 and 1 on their shared row; a line drawn between them crosses
        // here.
        const QPointF mid((c0.x() + c1.x()) / 2, c0.y());
        // Samples three pixels stacked around the midpoint and looks for a blue, not red, colour,
        // so a line a pixel off still counts.
        auto lineAtMid = [&] {
            const QImage image = view->grab().toImage();
            for (int dy = -1; dy <= 1; ++dy) {
                const QColor c = image.pixelColor(mid.toPoint() + QPoint(0, dy));
                if (c.blue() > 200 && c.red() < 200)
                    return true;
            }
            return false;
        };
        QVERIFY(!lineAtMid()); // one point: no line
        sendMouse(view, QEvent::MouseMove, c1, Qt::LeftButton);
        // Sliding back onto point 0 adds nothing, so the selection stays 0, 1, 2.
        sendMouse(view, QEvent::MouseMove, c0, Qt::LeftButton);
        sendMouse(view, QEvent::MouseMove, c2, Qt::LeftButton);
        QCOMPARE(view->selectedTags(), (QList<int>{0, 1, 2}));
        QVERIFY(lineAtMid());
        // The first entry clears the indicator and marks a first drawing; each new point is then
        // reported once, as a success.
        QCOMPARE(m_log->indicator, (QStringList{"all::1", "one:0:1", "one:1:1", "one:2:1"}));
        // Releasing with three points clears everything at once without the red error display.
        sendMouse(view, QEvent::MouseButtonRelease, c2, Qt::NoButton);
        QCOMPARE(view->selectedTags(), QList<int>{}); // under 4 points: cleared at once, no red
        QCOMPARE(view->lineColor(), VXLockView::defaultLineColor());
    }

    // A mismatched second drawing turns the line red, keeps the drawn points in drawing order and
    // disables the buttons; touches during the display are dropped.
    void errorDisplayIgnoresTouchesThenResets() {
        VXLockView* view = makeView(false);
        drag(view, tagsOf("0124"));
        drag(view, tagsOf("4210"));
        QCOMPARE(view->lineColor(), VXLockView::errorLineColor());
        QCOMPARE(view->selectedTags(), (QList<int>{4, 2, 1, 0}));
        QVERIFY(!view->buttons().at(4)->isEnabled());
        drag(view, tagsOf("3456")); // ignored
        QCOMPARE(m_log->notices.size(), 2);
        // The reset happens exactly at kErrorDisplayMs: one millisecond short, the grid still
        // refuses touches.
        m_clock.advance(VXLockView::kErrorDisplayMs - 1);
        QVERIFY(!view->acceptsTouches());
        m_clock.advance(1);
        QVERIFY(view->acceptsTouches());
        QCOMPARE(view->lineColor(), VXLockView::defaultLineColor());
        QCOMPARE(view->selectedTags(), QList<int>{});
        // After the reset each button is back in its normal state.
        for (StateButton* b : view->buttons())
            QCOMPARE(b->currentState(), StateButton::Normal);
    }

    // A reset scheduled by a grid that has been destroyed must not clear a later grid: a one-point
    // wrong verify starts the first grid's display, and the second grid's selection survives that
    // time passing.
    void rebuiltGridNotTouchedByEarlierReset() {
        VXLockView* first = makeView(true);
        drag(first, tagsOf("0"));
        QVERIFY(!first->acceptsTouches());
        m_view.reset(); // the screen builds a new grid for its next showing
        VXLockView* second = makeView(true);
        // The press is never released, so point 3 stays selected unless something else clears it.
        sendMouse(second, QEvent::MouseButtonPress, second->pointFrame(3).center(), Qt::LeftButton);
        m_clock.advance(VXLockView::kErrorDisplayMs);
        QCOMPARE(second->selectedTags(), QList<int>{3});
    }

    // Changing the size between the two drawings keeps the first drawing, so the repeat still
    // matches.
    void resizeBetweenDrawingsKeepsFirst() {
        VXLockView* view = makeView(false, 320);
        drag(view, tagsOf("0124"));
        view->resize(375, 375);
        QVERIFY(!view->isFirst());
        drag(view, tagsOf("0124"));
        QTRY_COMPARE(m_log->notices, (QStringList{VXLockView::kDrawAgainNotice, VXLockView::kSetSuccessNotice}));
    }

    // With the keyring refusing writes, the matching repeat gives the save-failed notice, no
    // record is present and the grid returns to expecting a first drawing, as the next three-point
    // drawing's too-short notice shows.
    void patternTheKeyringRefusesIsNotReportedSet() {
        SecureStore::setMemoryBackendAvailable(false);
        VXLockView* view = makeView(false);
        drag(view, tagsOf("0124"));
        drag(view, tagsOf("0124"));
        QTRY_COMPARE(m_log->notices, (QStringList{VXLockView::kDrawAgainNotice, VXLockView::kSaveFailedNotice}));
        QVERIFY(LockRecords::record() != LockRecords::Record::Present);
        QVERIFY(view->isFirst());
        drag(view, tagsOf("012"));
        QCOMPARE(m_log->notices.last(), VXLockView::kTooShortNotice);
    }

    void slowKeyringHoldsTheGrid() {
        // Writes wait for answerMemoryBackend: until then the grid takes no touches and success is
        // not reported.
        SecureStore::setMemoryBackendLate(true);
        VXLockView* view = makeView(false);
        drag(view, tagsOf("0124"));
        drag(view, tagsOf("0124"));
        QVERIFY(!view->acceptsTouches());
        QCOMPARE(m_log->notices, QStringList{VXLockView::kDrawAgainNotice});
        SecureStore::answerMemoryBackend();
        // Turned off before waiting so later writes are answered at once.
        SecureStore::setMemoryBackendLate(false);
        QTRY_COMPARE(m_log->notices.last(), VXLockView::kSetSuccessNotice);
        QVERIFY(view->acceptsTouches());
    }

    // Two identical touch drags through 0, 1, 2, 5 set the pattern just as mouse drags do.
    void touchInput() {
        VXLockView* view = makeView(false);
        std::unique_ptr<QPointingDevice> device(QTest::createTouchDevice());
        for (int round = 0; round < 2; ++round) {
            QTest::touchEvent(view, device.get()).press(0, view->pointFrame(0).center().toPoint());
            for (int tag : {1, 2, 5})
                QTest::touchEvent(view, device.get()).move(0, view->pointFrame(tag).center().toPoint());
            QTest::touchEvent(view, device.get()).release(0, view->pointFrame(5).center().toPoint());
        }
        QTRY_COMPARE(m_log->notices, (QStringList{VXLockView::kDrawAgainNotice, VXLockView::kSetSuccessNotice}));
        QVERIFY(LockRecords::matches(QStringLiteral("0125")));
    }

    void indicator_data() {
        // Each call is "<text>|<flag>", split and passed to setGesturesPassword with flag "1" as
        // true.
        QTest::addColumn<QStringList>("calls"); // "<text>|<flag>"
        QTest::addColumn<QList<int>>("lit");
        // An empty text with a true flag clears what was lit; a false flag changes nothing; single
        // digits with true add up; a whole pattern lights each of its digits.
        QTest::newRow("empty with YES clears") << QStringList{"0124|1", "|1"} << QList<int>{};
        QTest::newRow("NO changes nothing") << QStringList{"4|0", "8|0"} << QList<int>{};
        QTest::newRow("digits accumulate") << QStringList{"4|1", "8|1"} << QList<int>{4, 8};
        QTest::newRow("whole pattern") << QStringList{"0124|1"} << QList<int>{0, 1, 2, 4};
    }
    void indicator() {
        QFETCH(QStringList, calls);
        QFETCH(QList<int>, lit);
        VXGestureUnlockIndicator indicator;
        indicator.resize(42, 42);
        for (const QString& call : calls) {
            const QStringList parts = call.split('|');
            indicator.setGesturesPassword(parts.at(0), parts.at(1) == "1");
        }
        QCOMPARE(indicator.selectedIndexes(), lit);
        // Pins the last button's place within the 42 by 42 indicator.
        QCOMPARE(indicator.buttons().at(8)->geometry(), QRect(18, 18, 18, 18));
    }
};

VEXLO_TEST_MAIN(TestLockView)
#include "tst_lock_view.moc"
