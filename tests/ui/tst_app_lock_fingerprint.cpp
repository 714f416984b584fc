#include "support/FakeFprintd.h"
#include "support/TestSupport.h"

#include "account/ReLoginView.h"
#include "base/session/LockRecords.h"
#include "base/session/UserInfoModel.h"
#include "base/uikit/ShowTipManager.h"
#include "platform/core/Biometrics.h"
#include "platform/core/Clock.h"
#include "platform/core/Defaults.h"
#include "platform/core/SecureStore.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "security/AppLock.h"
#include "security/FingerprintPromptView.h"
#include "security/VXLockViewController.h"
#include "shell/TKTabBarController.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace vexlo;
using namespace vexlo::platform;

// The unlock attempt against a fake fprintd on a private bus: the flags and the screen each outcome
// leads to, and the reader released every time.
class TestAppLockFingerprint : public QObject {
    Q_OBJECT

    std::unique_ptr<test::PrivateBus> m_bus;
    std::unique_ptr<test::FakeFprintd> m_fake;
    std::unique_ptr<PhoneWindow> m_window;
    QPointer<TKTabBarController> m_tabs;

    bool lockShown() {
        auto* lock = VXLockViewController::existing();
        return lock && lock->isShown();
    }

private slots:
    void initTestCase() {
        m_bus = std::make_unique<test::PrivateBus>();
        QVERIFY(!m_bus->address().isEmpty());
        qputenv(Biometrics::kBusOverrideVariable, m_bus->address().toUtf8());
        ShowTipManager::installRequestHooks();
        SecureStore::useMemoryBackend();
        UserInfoModel::defaultUser()->setUserPhoneNumber(QStringLiteral("13800000004"));
    }
    void init() {
        SecureStore::clearMemoryBackend();
        UserInfoModel::defaultUser()->setUserPPU(QStringLiteral("ticket-fingerprint"));
        Defaults::remove(QLatin1String(LockRecords::kGesTureSwitchKey));
        Defaults::remove(QLatin1String(LockRecords::kSystemGesKey));
        bool stored = false;
        LockRecords::store(QStringLiteral("0124"), [&](bool) { stored = true; });
        QTRY_VERIFY(stored);
        m_fake = std::make_unique<test::FakeFprintd>(m_bus->address());
        QVERIFY(m_fake->start());
        m_window = std::make_unique<PhoneWindow>();
        m_tabs = new TKTabBarController;
        TKTabBarController::setCurrent(m_tabs);
        m_window->setRootViewController(m_tabs);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup() {
        m_fake->releaseHeld();
        QTRY_VERIFY(!Biometrics::instance()->isEvaluating());
        if (lockShown())
            VXLockViewController::existing()->dismissViewController();
        TKTabBarController::setCurrent(nullptr);
        m_window.reset();
        m_fake.reset();
    }
    void cleanupTestCase() { m_bus.reset(); }

    void outcomes_data() {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<bool>("hasDevice");
        QTest::addColumn<bool>("tapCancel");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("systemGesKey");
        QTest::addColumn<QString>("fingerPrintKey");
        QTest::newRow("match unlocks") << QStringList{"verify-match"} << true << false << false << "YES"
                                       << "YES";
        QTest::newRow("own cancel: pattern, switch kept") << QStringList{"hold"} << true << true << true << "YES"
                                                          << "NO";
        QTest::newRow("three no-matches: pattern, switch off")
            << QStringList{"verify-no-match", "verify-no-match", "verify-no-match"} << true << false << true << "NO"
            << "NO";
        QTest::newRow("no reader: pattern, no prompt") << QStringList{} << false << false << true << "NO"
                                                       << "NO";
    }
    void outcomes() {
        QFETCH(QStringList, script);
        QFETCH(bool, hasDevice);
        QFETCH(bool, tapCancel);
        QFETCH(bool, locked);
        QFETCH(QString, systemGesKey);
        QFETCH(QString, fingerPrintKey);
        m_fake->script = script;
        m_fake->hasDevice = hasDevice;
        AppLock::fingerPrintMethod();
        if (tapCancel) {
            QTRY_VERIFY(FingerprintPromptView::current());
            QTest::mouseClick(FingerprintPromptView::current()->cancelButton(), Qt::LeftButton);
        }
        // The outcome is written once the answer has reached the main thread.
        QTRY_VERIFY(!Biometrics::instance()->isEvaluating() &&
                    Defaults::string(QLatin1String(LockRecords::kSystemGesKey)) == systemGesKey &&
                    Defaults::string(QLatin1String(LockRecords::kFingerPrintKey)) == fingerPrintKey &&
                    lockShown() == locked);
        QVERIFY(!FingerprintPromptView::current());
        if (!hasDevice)
            QCOMPARE(m_fake->claims, 0);
        QTRY_COMPARE(m_fake->releases, m_fake->claims);
    }

    // A second attempt while one runs (a return after ten minutes with the prompt still up) leaves
    // the first one as it is: its cover, its reader and the switch; the first one's cancel then
    // falls back to the pattern and gives the reader back.
    void secondAttemptKeepsTheFirst() {
        m_fake->holdReplies = QStringList{QStringLiteral("Claim")};
        m_fake->script = QStringList{QStringLiteral("hold")};
        AppLock::fingerPrintMethod();
        QPointer<FingerprintPromptView> prompt = FingerprintPromptView::current();
        QVERIFY(prompt && prompt->isVisible());
        QTRY_COMPARE(m_fake->heldCount(), 1);
        AppLock::fingerPrintMethod();
        QVERIFY(test::drainPostedEvents());
        QCOMPARE(Defaults::string(QLatin1String(LockRecords::kSystemGesKey)), QStringLiteral("YES"));
        QCOMPARE(FingerprintPromptView::current(), prompt.data());
        QVERIFY(prompt->isVisible());
        QVERIFY(!lockShown());
        m_fake->releaseHeld();
        QTRY_COMPARE(m_fake->verifyStarts, 1);
        QTest::mouseClick(prompt->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(lockShown() && !Biometrics::instance()->isEvaluating());
        QCOMPARE(Defaults::string(QLatin1String(LockRecords::kSystemGesKey)), QStringLiteral("YES"));
        QCOMPARE(m_fake->claims, 1);
        QTRY_COMPARE(m_fake->releases, 1);
    }

    // The window is covered before the reader is asked: "取消" while the reader is still being
    // claimed ends the attempt, and the claim that is granted afterwards is given back.
    void cancelBeforeTheReaderAnswers() {
        m_fake->holdReplies = QStringList{QStringLiteral("Claim")};
        AppLock::fingerPrintMethod();
        QVERIFY(FingerprintPromptView::current());
        QTRY_COMPARE(m_fake->heldCount(), 1);
        QTest::mouseClick(FingerprintPromptView::current()->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(lockShown() && !Biometrics::instance()->isEvaluating());
        m_fake->releaseHeld();
        QCOMPARE(m_fake->claims, 1);
        QTRY_COMPARE(m_fake->releases, 1);
        QVERIFY(!m_fake->claimed);
    }

    // The prompt takes the keyboard as every card does: the field that had it loses it, and focus
    // given to a field under the prompt is taken back.
    void promptTrapsTheKeyboard() {
        m_fake->script = QStringList{QStringLiteral("hold")};
        auto* field = new QLineEdit(m_tabs->view());
        field->setGeometry(10, 100, 200, 30);
        field->show();
        QApplication::setActiveWindow(m_window.get());
        field->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), field);
        AppLock::fingerPrintMethod();
        QVERIFY(FingerprintPromptView::current());
        QVERIFY(!field->hasFocus());
        field->setFocus();
        QVERIFY(!field->hasFocus());
        QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : m_window.get(),
                         QStringLiteral("12"));
        QVERIFY(field->text().isEmpty());
        Biometrics::instance()->cancel();
        QTRY_VERIFY(lockShown() && !Biometrics::instance()->isEvaluating());
        delete field;
    }

    // Five wrong drawings stored beside the ticket (the process ended before the ticket went): a
    // matching finger does not bring the session back; it ends through the relogin card, as it
    // does after the fifth drawing.
    void fingerAfterFiveWrongDrawings() {
        bool counted = false;
        LockRecords::setFailures(LockRecords::kMaxAttempts, [&](bool ok) { counted = ok; });
        QTRY_VERIFY(counted);
        m_fake->script = QStringList{QStringLiteral("verify-match")};
        AppLock::fingerPrintMethod();
        QTRY_VERIFY(!Biometrics::instance()->isEvaluating() && lockShown() &&
                    VXLockViewController::existing()->view()->findChild<ReLoginView*>());
        QVERIFY(VXLockViewController::existing()->view()->findChild<ReLoginView*>()->isVisible());
        QTRY_VERIFY(UserInfoModel::defaultUser()->userPPU().isEmpty());
        QTRY_COMPARE(LockRecords::record(), LockRecords::Record::Absent);
        QCOMPARE(Defaults::string(QLatin1String(LockRecords::kFingerPrintKey)), QStringLiteral("NO"));
        QTRY_COMPARE(m_fake->releases, m_fake->claims);
    }

    void switchOffSkipsTheReader() {
        Defaults::setNumber(QLatin1String(LockRecords::kGesTureSwitchKey), 0);
        AppLock::fingerPrintMethod();
        QVERIFY(lockShown());
        QVERIFY(!m_fake->calls.contains("Claim"));
    }
};

VEXLO_TEST_MAIN(TestAppLockFingerprint)
#include "tst_app_lock_fingerprint.moc"
