/*
 * Drives the lock screen controller end to end inside a phone window whose root is a tab bar
 * controller. Patterns are drawn as synthetic mouse drags over the grid, and the manual clock ends
 * each red error display. Keyring reads and writes go to the in-memory backend of SecureStore,
 * which a test can make unavailable or hold back until answered, so the order between stored
 * failure counts and accepted touches can be checked. init builds a fresh window, tab controller
 * and signed-in user for each test; cleanup dismisses any lock still shown and uninstalls the
 * clock.
 */
#include "support/TestSupport.h"

#include "account/CallActivityView.h"
#include "account/LoginViewController.h"
#include "account/ReLoginView.h"
#include "base/session/LockRecords.h"
#include "base/session/UserInfoModel.h"
#include "base/uikit/ShowTipManager.h"
#include "platform/core/Clock.h"
#include "platform/core/SecureStore.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "security/VXGestureUnlockIndicator.h"
#include "security/VXLockView.h"
#include "security/VXLockViewController.h"
#include "shell/TKTabBarController.h"

#include <QApplication>
#include <QLabel>
#include <QtTest>

#include <memory>

using namespace vexlo;
using namespace vexlo::platform;

namespace {

// The signed-in user's phone number and ticket; the ticket is checked later to tell a kept session
// from an ended one.
const QString kPhone = QStringLiteral("13800000002");
const QString kTicket = QStringLiteral("ticket-for-lock-tests");

// Builds a mouse event the way a real drag reports it: moves carry no triggering button, and the
// release no longer lists the left button among those held.
void sendMouse(QWidget* w, QEvent::Type type, const QPointF& pos) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// Drags through the centres of the grid points named by the digits, in order, with a move onto
// each point; with no digits it taps at (2, 2), which lies in the gap before the first point, so
// an empty drawing still reaches the grid as one attempt.
void draw(VXLockView* view, const QString& digits) {
    QList<QPointF> path;
    for (QChar c : digits)
        path.append(view->pointFrame(c.digitValue()).center());
    if (path.isEmpty())
        path.append(QPointF(2, 2));
    sendMouse(view, QEvent::MouseButtonPress, path.first());
    for (const QPointF& p : path)
        sendMouse(view, QEvent::MouseMove, p);
    sendMouse(view, QEvent::MouseButtonRelease, path.last());
}

// A process start as far as the lock is concerned: memory forgotten, the keyring read again.
void relaunchStore() {
    // Drops what the store holds in memory so the next load must read the keyring again, the way a
    // fresh process would.
    SecureStore::forgetLoaded();
    bool loaded = false;
    // Loading answers through a callback; the wait keeps later checks from seeing the state before
    // the read.
    LockRecords::load([&] { loaded = true; });
    QTRY_VERIFY(loaded);
}

} // namespace

class TestLockScreen : public QObject {
    Q_OBJECT

    ManualClock m_clock;
    // Rebuilt by init for each test and destroyed in cleanup, so no screen carries over between
    // tests.
    std::unique_ptr<PhoneWindow> m_window;
    // Held as a QPointer so it reads null rather than dangling once the controller is destroyed.
    QPointer<TKTabBarController> m_tabs;

    // The controller the lock screen keeps for itself; the tests reach the one that presentAbove
    // showed through it.
    VXLockViewController* lock() { return VXLockViewController::existing(); }

    // Follows presentedViewController from the tabs to the last one in the chain, which is what
    // the user sees.
    ViewController* topPresented() {
        ViewController* top = m_tabs;
        while (top && top->presentedViewController())
            top = top->presentedViewController();
        return top;
    }
    // True when the topmost presented controller is a navigation stack with the login screen on
    // top; this is how the tests tell that the lock handed the user to the password login.
    bool loginOnTop() {
        auto* navigation = qobject_cast<NavigationController*>(topPresented());
        return navigation && qobject_cast<LoginViewController*>(navigation->topViewController());
    }
    // LockRecords::store answers through a callback; its success flag is ignored here and the wait
    // only ensures the record is written before a screen is shown.
    void storeRecord(const QString& pattern) {
        bool done = false;
        LockRecords::store(pattern, [&](bool) { done = true; });
        QTRY_VERIFY(done);
    }
    // Empty when the screen has no prompt label, so a comparison with an empty string also covers
    // a missing label.
    QString prompt() { return lock()->promptBoardLabel ? lock()->promptBoardLabel->text() : QString(); }

private slots:
    // Request hooks and the in-memory keyring backend are set once for the whole run; init clears
    // the backend's contents before each test.
    void initTestCase() {
        ShowTipManager::installRequestHooks();
        SecureStore::useMemoryBackend();
    }

    void init() {
        // Installed for each test so the error display ends only when a test advances the clock.
        Clock::install(&m_clock);
        SecureStore::clearMemoryBackend();
        // A previous test may have made the keyring unavailable; each test starts with it
        // readable.
        SecureStore::setMemoryBackendAvailable(true);
        UserInfoModel::defaultUser()->setUserPhoneNumber(kPhone);
        UserInfoModel::defaultUser()->setUserPPU(kTicket);
        m_window = std::make_unique<PhoneWindow>();
        m_tabs = new TKTabBarController;
        TKTabBarController::setCurrent(m_tabs);
        m_window->setRootViewController(m_tabs);
        m_window->show();
        // Waiting until the window is exposed lets the geometry checks see laid-out views.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup() {
        // A lock still shown is dismissed, since presentAbove shows no second lock while one is
        // shown.
        if (lock() && lock()->isShown())
            lock()->dismissViewController();
        // Cleared before the window is destroyed so nothing later finds these tabs as current.
        TKTabBarController::setCurrent(nullptr);
        m_window.reset();
        Clock::install(nullptr);
    }

    // In setting mode the stored record is removed the moment the screen shows, the small
    // indicator sits centred at the top, (375 - 42) / 2 = 166 in integer division, with the prompt
    // below it, and the grid spans the full width.
    void settingShowsPromptRemovesRecordAndStores() {
        storeRecord(QStringLiteral("8765"));
        QVERIFY(VXLockViewController::presentAbove(m_tabs, true, false));
        QVERIFY(lock()->isShown());
        QCOMPARE(LockRecords::record(), LockRecords::Record::Absent); // removed at once
        QCOMPARE(prompt(), VXLockViewController::kSettingPrompt);
        QVERIFY(lock()->indicatorView);
        QCOMPARE(lock()->indicatorView->geometry(), QRect((375 - 42) / 2, 73, 42, 42));
        QCOMPARE(lock()->promptBoardLabel->y(), 133);
        QCOMPARE(lock()->lockView->width(), lock()->view()->width());

        // Three points are refused as too short; the first four-point drawing asks for a repeat
        // and lights 0, 1, 2 and 4 on the indicator; the matching repeat is stored and the screen
        // dismisses itself.
        draw(lock()->lockView, "012");
        QCOMPARE(prompt(), VXLockView::kTooShortNotice);
        draw(lock()->lockView, "0124");
        QCOMPARE(prompt(), VXLockView::kDrawAgainNotice);
        QCOMPARE(lock()->indicatorView->selectedIndexes(), (QList<int>{0, 1, 2, 4}));
        draw(lock()->lockView, "0124");
        // The store answers asynchronously, so dismissal is awaited.
        QTRY_VERIFY(!lock()->isShown());
        QVERIFY(LockRecords::matches(QStringLiteral("0124")));
    }

    // Five wrong drawings end the session and clear the ticket and the record.
    void verifyCountsDownThenRelogin() {
        storeRecord(QStringLiteral("0124"));
        QVERIFY(VXLockViewController::presentAbove(m_tabs, false, false));
        QTRY_VERIFY(lock()->lockView->acceptsTouches()); // the records are read first
        // Verify mode has no indicator and starts with an empty prompt.
        QVERIFY(!lock()->indicatorView);
        QCOMPARE(prompt(), QString());
        // Each wrong drawing shows the attempts left, from 4 down to 1, and the clock is then
        // advanced by the whole error display so the grid can reset.
        for (int left = 4; left >= 1; --left) {
            draw(lock()->lockView, "4210");
            QCOMPARE(prompt(), VXLockViewController::kAttemptsLeftPrompt.arg(left));
            m_clock.advance(VXLockView::kErrorDisplayMs);
            QTRY_VERIFY(lock()->lockView->acceptsTouches()); // once the count is stored
        }
        draw(lock()->lockView, ""); // a tap on no point counts too
        // The fifth failure shows the unlock-failed notice and then, asynchronously, a
        // CallActivityView layer whose card is a ReLoginView.
        QCOMPARE(prompt(), VXLockView::kUnlockFailedNotice);
        QTRY_VERIFY(lock()->view()->findChild<CallActivityView*>());
        auto* layer = lock()->view()->findChild<CallActivityView*>();
        auto* card = qobject_cast<ReLoginView*>(layer->card());
        QVERIFY(card && card->reloginButton);
        // The session is over: no ticket, no record, in memory and in the keyring.
        QCOMPARE(UserInfoModel::defaultUser()->userPPU(), QString());
        QCOMPARE(LockRecords::record(), LockRecords::Record::Absent);
        // The keyring entries are removed asynchronously, hence the waits.
        QTRY_VERIFY(!SecureStore::memoryBackendValue(QStringLiteral("ppu")));
        QTRY_VERIFY(!SecureStore::memoryBackendValue(LockRecords::recordKey()));
        // The re-login button dismisses the lock and leaves the login screen on top.
        QTest::mouseClick(card->reloginButton, Qt::LeftButton);
        QVERIFY(!lock()->isShown());
        QVERIFY(loginOnTop());
    }

    // Attempts are not given back by a relaunch or a new showing; a right pattern starts them again.
    void attemptsSurviveRelaunch() {
        // Three failures are written as "3"; after dismissing and reloading the store, a new
        // showing starts at 5 - 3 = 2 attempts left, one more drawing leaves 1, and the next ends
        // the session.
        storeRecord(QStringLiteral("0124"));
        QVERIFY(VXLockViewController::presentAbove(m_tabs, false, false));
        QTRY_VERIFY(lock()->lockView->acceptsTouches()); // the records are read first
        for (int i = 0; i < 3; ++i) {
            draw(lock()->lockView, "048");
            m_clock.advance(VXLockView::kErrorDisplayMs);
            QTRY_VERIFY(lock()->lockView->acceptsTouches()); // once the count is stored
        }
        // The count is compared in its stored text form.
        QTRY_COMPARE(SecureStore::memoryBackendValue(LockRecords::failuresKey()).value_or(QString()), "3");
        lock()->dismissViewController();
        relaunchStore();
        QVERIFY(VXLockViewController::presentAbove(m_tabs, false, false));
        QTRY_VERIFY(lock()->lockView->acceptsTouches()); // the records are read first
        QCOMPARE(prompt(), VXLockViewController::kAttemptsLeftPrompt.arg(2));
        draw(lock()->lockView, "048");
        m_clock.advance(VXLockView::kErrorDisplayMs);
        QCOMPARE(prompt(), VXLockViewController::kAttemptsLeftPrompt.arg(1));
        QTRY_VERIFY(lock()->lockView->acceptsTouches());
        draw(lock()->lockView, "048");
        QTRY_VERIFY(lock()->view()->findChild<CallActivityView*>());
    }

    // A wrong drawing's count is in the keyring before the next drawing is taken; the screen stays
    // as it is meanwhile. The fifth ends the session only once each removal before it is answered.
    void nextDrawingWaitsForTheCount() {
        // While the backend is late, writes wait for answerMemoryBackend, so the count of the
        // wrong drawing below cannot land yet.
        storeRecord(QStringLiteral("0124"));
        QVERIFY(VXLockViewController::presentAbove(m_tabs, false, false));
        QTRY_VERIFY(lock()->lockView->acceptsTouches());
        SecureStore::setMemoryBackendLate(true);
        draw(lock()->lockView, "048");
        m_clock.advance(VXLockView::kErrorDisplayMs);
        // Even with the red display run out and posted events drained, the grid refuses touches
        // and no count is in the keyring.
        QVERIFY(test::drainPostedEvents());
        QVERIFY(!lock()->lockView->acceptsTouches());
        QVERIFY(!SecureStore::memoryBackendValue(LockRecords::failuresKey()));
        // Once the write is answered the grid accepts touches and the count reads 1.
        SecureStore::answerMemoryBackend();
        QTRY_VERIFY(lock()->lockView->acceptsTouches());
        QCOMPARE(SecureStore::memoryBackendValue(LockRecords::failuresKey()).value_or(QString()), "1");
        // Turned off again, since init leaves this setting alone.
        SecureStore::setMemoryBackendLate(false);
    }

    // After one failure the right pattern dismisses the screen at once, sets failures back to 0
    // and keeps the user's ticket, unlike the fifth failure, which clears it.
    void rightPatternResetsAttempts() {
        storeRecord(QStringLiteral("0124"));
        QVERIFY(VXLockViewController::presentAbove(m_tabs, false, false));
        QTRY_VERIFY(lock()->lockView->acceptsTouches()); // the records are read first
        draw(lock()->lockView, "048");
        m_clock.advance(VXLockView::kErrorDisplayMs);
        QTRY_VERIFY(lock()->lockView->acceptsTouches()); // once the count is stored
        draw(lock()->lockView, "0124");
        QVERIFY(!lock()->isShown());
        QCOMPARE(LockRecords::failures(), 0);
        QVERIFY(UserInfoModel::defaultUser()->userPPU() == kTicket);
    }

    // Verify with no readable record never unlocks: the way on is the password login.
    void verifyWithoutReadableRecord_data() {
        // True: the record is removed while the keyring stays readable, so the reload finds it
        // Absent. False: the keyring is made unavailable, so the reload cannot tell and reports
        // Unknown.
        QTest::addColumn<bool>("keyringUp");
        QTest::newRow("no record") << true;
        QTest::newRow("keyring cannot be read") << false;
    }
    void verifyWithoutReadableRecord() {
        QFETCH(bool, keyringUp);
        storeRecord(QStringLiteral("0124"));
        if (keyringUp)
            LockRecords::remove();
        SecureStore::setMemoryBackendAvailable(keyringUp);
        relaunchStore();
        QCOMPARE(LockRecords::record(), keyringUp ? LockRecords::Record::Absent : LockRecords::Record::Unknown);
        // Its result is not checked; what matters is that the login ends up on top and the lock is
        // gone, even though the right pattern is drawn.
        VXLockViewController::presentAbove(m_tabs, false, false);
        draw(lock()->lockView, "0124"); // the grid takes nothing meanwhile
        QTRY_VERIFY(loginOnTop());
        QVERIFY(!lock()->isShown());
    }

    // The account-login label is another way out: a click dismisses the lock and puts the login on
    // top without any drawing.
    void accountLoginLink() {
        storeRecord(QStringLiteral("0124"));
        QVERIFY(VXLockViewController::presentAbove(m_tabs, false, false));
        QTRY_VERIFY(lock()->lockView->acceptsTouches()); // the records are read first
        QCOMPARE(lock()->accountLoginLabel->text(), VXLockViewController::kAccountLoginText);
        QTest::mouseClick(lock()->accountLoginLabel, Qt::LeftButton);
        QVERIFY(!lock()->isShown());
        QVERIFY(loginOnTop());
    }

    // Above whatever is presented, and never twice.
    void presentedAboveEverythingOnce() {
        storeRecord(QStringLiteral("0124"));
        // A page is presented over the tabs first, so the lock must go above it rather than above
        // the tabs.
        auto* page = new NavigationController(new ViewController);
        m_tabs->presentViewController(page, false);
        QVERIFY(VXLockViewController::presentAbove(m_tabs, false, false));
        QTRY_VERIFY(lock()->lockView->acceptsTouches()); // the records are read first
        // The lock's navigation controller is presented by the page itself, the end of the chain.
        QCOMPARE(page->presentedViewController(), lock()->navigationController());
        // A second request, in setting mode, still reports success but shows no second lock: the
        // top stays the same controller.
        QVERIFY(VXLockViewController::presentAbove(m_tabs, true, false));
        QCOMPARE(topPresented(), lock()->navigationController());
        QVERIFY(lock()->lockView->isVerifying()); // the mode changes at the next showing only
        // Unlocking returns the top to the page that was under the lock.
        draw(lock()->lockView, "0124");
        QVERIFY(!lock()->isShown());
        QCOMPARE(topPresented(), page);
    }
};

VEXLO_TEST_MAIN(TestLockScreen)
#include "tst_lock_screen.moc"
