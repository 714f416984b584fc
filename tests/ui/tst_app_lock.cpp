/*
 * Drives the app lock's decisions through the tab bar shell in a shown window, with a manual clock
 * and an in-memory keyring, and checks which screen ends up on top. Before each test, init() gives
 * the user a ticket, sets the gesture switch to 0, stores a pattern through LockRecords and
 * registers a fresh tab bar as the current one. cleanup() dismisses any shown lock and uninstalls
 * the clock. The helpers walk the chain of presented controllers from the tab bar, so they judge
 * what the user sees rather than only whether a controller exists. Returns go through
 * AppLock::applicationWillEnterForeground with the time away in milliseconds, and launches go
 * through AppLock::lockDecision.
 */
#include "support/TestSupport.h"

#include "account/LoginViewController.h"
#include "base/session/LockRecords.h"
#include "base/session/UserInfoModel.h"
#include "base/uikit/ShowTipManager.h"
#include "platform/core/Clock.h"
#include "platform/core/Defaults.h"
#include "platform/core/SecureStore.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "security/AppLock.h"
#include "security/VXLockViewController.h"
#include "shell/TKTabBarController.h"

#include <QApplication>
#include <QtTest>

#include <memory>

using namespace vexlo;
using namespace vexlo::platform;

class TestAppLock : public QObject {
    Q_OBJECT

    ManualClock m_clock;
    std::unique_ptr<PhoneWindow> m_window;
    QPointer<TKTabBarController> m_tabs;

    // Follows presentedViewController until a controller presents nothing. The result is null only
    // when the QPointer'd tab bar has gone.
    ViewController* topPresented() {
        ViewController* top = m_tabs;
        while (top && top->presentedViewController())
            top = top->presentedViewController();
        return top;
    }
    // A lock that exists and is shown but sits under another presented page counts as not on top.
    bool lockOnTop() {
        auto* lock = VXLockViewController::existing();
        return lock && lock->isShown() && topPresented() == lock->navigationController();
    }
    bool loginOnTop() {
        auto* navigation = qobject_cast<NavigationController*>(topPresented());
        return navigation && qobject_cast<LoginViewController*>(navigation->topViewController());
    }

private slots:
    void initTestCase() {
        ShowTipManager::installRequestHooks();
        SecureStore::useMemoryBackend();
        UserInfoModel::defaultUser()->setUserPhoneNumber(QStringLiteral("13800000003"));
    }
    void init() {
        // Installed before anything reads the time, so the elapsed-time checks in the code under
        // test use the test's ManualClock. cleanup installs nullptr again.
        Clock::install(&m_clock);
        // Every test starts with an empty, readable memory keyring. The keyring tests turn
        // availability off and rely on this to undo it.
        SecureStore::clearMemoryBackend();
        SecureStore::setMemoryBackendAvailable(true);
        UserInfoModel::defaultUser()->setUserPPU(QStringLiteral("ticket-app-lock"));
        // The pattern directly, without asking a reader.
        Defaults::setNumber(QLatin1String(LockRecords::kGesTureSwitchKey), 0);
        bool stored = false;
        // The store reports through a callback, whatever bool it carries. QTRY_VERIFY spins the
        // event loop until that callback has run.
        LockRecords::store(QStringLiteral("0124"), [&](bool) { stored = true; });
        QTRY_VERIFY(stored);
        m_window = std::make_unique<PhoneWindow>();
        // A QPointer, so the helpers see null rather than a dangling pointer once the window
        // holding it is gone.
        m_tabs = new TKTabBarController;
        TKTabBarController::setCurrent(m_tabs);
        m_window->setRootViewController(m_tabs);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup() {
        // The lock comes from existing(), which outlives a single test, so a shown lock is
        // dismissed here to keep it out of the next test.
        if (auto* lock = VXLockViewController::existing(); lock && lock->isShown())
            lock->dismissViewController();
        TKTabBarController::setCurrent(nullptr);
        m_window.reset();
        Clock::install(nullptr);
    }

    // The relock boundary lies between the first two rows: 599 000 ms away leaves the app open,
    // and 600 000 ms locks it.
    void returnFromBackground_data() {
        QTest::addColumn<qint64>("away");
        QTest::addColumn<QString>("presented"); // what is up when the app comes back
        QTest::addColumn<bool>("locked");
        QTest::newRow("599 s") << qint64(599'000) << "" << false;
        QTest::newRow("600 s") << qint64(600'000) << "" << true;
        QTest::newRow("600 s over a page") << qint64(600'000) << "page" << true;
        // Showing the login screen logged the user out: there is nothing to unlock, the login stays.
        QTest::newRow("600 s over the login screen") << qint64(600'000) << "login" << false;
    }
    void returnFromBackground() {
        QFETCH(qint64, away);
        QFETCH(QString, presented);
        QFETCH(bool, locked);
        if (presented == "page")
            m_tabs->presentViewController(new NavigationController(new ViewController), false);
        else if (presented == "login")
            TKTabBarController::presentLoginViewController();
        // Taken before the return, so an unlocked row can show that nothing was presented or
        // dismissed.
        ViewController* before = topPresented();
        AppLock::applicationWillEnterForeground(away);
        QCOMPARE(lockOnTop(), locked);
        if (!locked)
            QCOMPARE(topPresented(), before);
        if (presented == "login")
            QVERIFY(loginOnTop());
    }

    void registeredUserIsNotLocked() {
        UserInfoModel::defaultUser()->setIsFirstRegister(QStringLiteral("YES"));
        // An hour away is well past the 600 s that locks in the rows above, so only the
        // first-register flag keeps the lock off. The flag is cleared before the check so later
        // tests do not inherit it.
        AppLock::applicationWillEnterForeground(3'600'000);
        UserInfoModel::defaultUser()->setIsFirstRegister(QString());
        QVERIFY(!lockOnTop());
    }

    // A keyring that cannot be read is neither "no pattern" nor unlocked.
    void unreadableKeyringGoesToLogin() {
        // Makes the keyring unreadable and drops what was already loaded, so loadSession has to
        // read the backend again and fail.
        SecureStore::setMemoryBackendAvailable(false);
        SecureStore::forgetLoaded();
        bool loaded = false;
        UserInfoModel::loadSession([&] { loaded = true; }, nullptr, LockRecords::keys());
        QTRY_VERIFY(loaded);
        // With the pattern unreadable, the launch decision shows neither the verify lock nor the
        // setting lock; it shows the login screen.
        AppLock::lockDecision();
        QVERIFY(loginOnTop());
        QVERIFY(!lockOnTop());
    }

    // The same at a return, with a page presented: the login comes above it, not under it.
    void unreadableKeyringAtAReturnGoesToLoginAboveAPage() {
        m_tabs->presentViewController(new NavigationController(new ViewController), false);
        SecureStore::setMemoryBackendAvailable(false);
        SecureStore::forgetLoaded();
        bool loaded = false;
        UserInfoModel::loadSession([&] { loaded = true; }, nullptr, LockRecords::keys());
        QTRY_VERIFY(loaded);
        // Exactly the relock time away, so a readable keyring would lock. Here the login has to
        // end up above the page presented first.
        AppLock::applicationWillEnterForeground(AppLock::kRelockAfterMs);
        QVERIFY(loginOnTop());
    }

    void launchDecisions_data() {
        QTest::addColumn<bool>("withRecord");
        QTest::addColumn<bool>("setting"); // the lock shown in setting mode
        QTest::newRow("pattern stored: verify") << true << false;
        QTest::newRow("no pattern: setting") << false << true;
    }
    void launchDecisions() {
        QFETCH(bool, withRecord);
        QFETCH(bool, setting);
        // Without a stored record, the launch opens the lock in setting mode instead of asking for
        // the pattern.
        if (!withRecord)
            LockRecords::remove();
        AppLock::lockDecision();
        QVERIFY(lockOnTop());
        // existing() is non-null here because lockOnTop() has just checked it.
        QCOMPARE(VXLockViewController::existing()->isSettingPassword(), setting);
    }
};

VEXLO_TEST_MAIN(TestAppLock)
#include "tst_app_lock.moc"
