// The security screen without a network: its rows by device model and record state, the gesture
// row's two ways, and the fingerprint switch against a fake fprintd on a private bus.
#include "support/FakeFprintd.h"
#include "support/TestSupport.h"

#include "account/CallActivityView.h"
#include "account/ConfirmView.h"
#include "account/LoginSequence.h"
#include "base/session/LockRecords.h"
#include "base/session/UserInfoModel.h"
#include "base/uikit/ShowTipManager.h"
#include "platform/core/Biometrics.h"
#include "platform/core/Defaults.h"
#include "platform/core/SecureStore.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/TabBarController.h"
#include "security/GesTureTableViewCell.h"
#include "security/PwdManageViewController.h"
#include "security/PwdTableViewCell.h"
#include "security/VXLockViewController.h"
#include "shell/TKTabBarController.h"

#include <QApplication>
#include <QMessageBox>
#include <QtTest>

#include <memory>

using namespace vexlo;
using namespace vexlo::platform;

namespace {

// Set as the user's number in init and expected on the verify-login card.
const QString kPhone = QStringLiteral("13800000071");
const QString kSystemGesKey = QLatin1String(LockRecords::kSystemGesKey);
const QString kSwitchKey = QLatin1String(LockRecords::kGesTureSwitchKey);

// "" absent, else the text stored (numbers as their text).
void setDefault(const QString& key, const QString& value) {
    // An empty value removes the key. The switch key is stored as a number and every other key as
    // a string, matching how storedDefault reads them back.
    if (value.isEmpty())
        Defaults::remove(key);
    else if (key == kSwitchKey)
        Defaults::setNumber(key, value.toInt());
    else
        Defaults::setString(key, value);
}

QString storedDefault(const QString& key) {
    if (!Defaults::contains(key))
        return QString();
    // The number is returned as text, so expected values such as "0" or "1" compare directly with
    // the data columns.
    return key == kSwitchKey ? QString::number(Defaults::number(key)) : Defaults::string(key);
}

} // namespace

// Each test gets a new PhoneWindow, tab bar controller and fake fingerprint service. The private
// bus and the in-memory secure store last for the whole run.
class TestSecurityScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<test::PrivateBus> m_bus;
    // Created in init and reset in cleanup, so a test's changes to hasDevice, fingers or a stopped
    // service never reach the next test.
    std::unique_ptr<test::FakeFprintd> m_fake;
    std::unique_ptr<PhoneWindow> m_window;
    // QPointer becomes null once the controller is deleted, for example when cleanup deletes the
    // window.
    QPointer<TKTabBarController> m_tabs;

    // Selects tab 1 and pushes a new security screen without animation. This assumes tab 1 holds a
    // NavigationController; otherwise the cast yields null.
    PwdManageViewController* open() {
        auto* account = qobject_cast<NavigationController*>(m_tabs->viewControllers().at(1));
        m_tabs->setSelectedIndex(1);
        auto* screen = new PwdManageViewController;
        account->pushViewController(screen, false);
        return screen;
    }
    // Returns the first message box under the window, or null when none is open.
    QMessageBox* alert() const { return m_window->findChild<QMessageBox*>(); }
    CallActivityView* shownLayer(PwdManageViewController* screen) const {
        auto* layer = screen->view()->findChild<CallActivityView*>();
        // A layer that exists but is hidden counts as none shown.
        return layer && layer->isVisible() ? layer : nullptr;
    }
    void storeRecord() {
        bool done = false;
        // Stores a pattern through LockRecords and waits for its callback. The success flag is
        // ignored; only completion is awaited.
        LockRecords::store(QStringLiteral("0124"), [&](bool) { done = true; });
        QTRY_VERIFY(done);
    }

private slots:
    void initTestCase() {
        m_bus = std::make_unique<test::PrivateBus>();
        QVERIFY(!m_bus->address().isEmpty());
        // The bus override is set before any test, so each Biometrics lookup reaches the fake
        // service on the private bus.
        qputenv(Biometrics::kBusOverrideVariable, m_bus->address().toUtf8());
        ShowTipManager::installRequestHooks();
        SecureStore::useMemoryBackend();
    }
    void init() {
        // Clears the model a data row may have set; with the variable unset the desktop case
        // applies.
        qunsetenv("VEXLO_DEVICE_MODEL");
        SecureStore::clearMemoryBackend();
        // The store is readable by default. Tests that want an unreadable keyring switch it off
        // after storing what they need.
        SecureStore::setMemoryBackendAvailable(true);
        UserInfoModel::defaultUser()->setUserPhoneNumber(kPhone);
        UserInfoModel::defaultUser()->setUserPPU(QStringLiteral("ticket-security-screen"));
        UserInfoModel::defaultUser()->setIsModifyPassword(QStringLiteral("NO"));
        // Both flags start absent, which the switch rows read as "off".
        Defaults::remove(kSystemGesKey);
        Defaults::remove(kSwitchKey);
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
        if (QMessageBox* box = alert())
            box->close();
        if (auto* lock = VXLockViewController::existing(); lock && lock->isShown())
            lock->dismissViewController();
        TKTabBarController::setCurrent(nullptr);
        m_window.reset();
        m_fake.reset();
        // Flushes deferred deletes, so objects released with deleteLater are gone before the next
        // init builds a new window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void cleanupTestCase() { m_bus.reset(); }

    // Each row gives the device model, the record state, the expected row count and the gesture
    // row's button text.
    void rows_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("record"); // "stored", "none", "unreadable"
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("gestureHint");
        QTest::newRow("no sensor, no pattern") << "iPhone5,2"
                                               << "none" << 3 << PwdManageViewController::kSetHint;
        QTest::newRow("sensor, pattern stored") << "iPhone6,1"
                                                << "stored" << 4 << PwdManageViewController::kModifyHint;
        QTest::newRow("desktop model, pattern stored") << ""
                                                       << "stored" << 4 << PwdManageViewController::kModifyHint;
        QTest::newRow("keyring cannot be read: not taken for no pattern")
            << "iPhone6,1"
            << "unreadable" << 4 << PwdManageViewController::kModifyHint;
    }
    void rows() {
        QFETCH(QString, model);
        QFETCH(QString, record);
        QFETCH(int, rows);
        QFETCH(QString, gestureHint);
        // An empty model leaves the variable unset, which is the desktop row.
        if (!model.isEmpty())
            qputenv("VEXLO_DEVICE_MODEL", model.toUtf8());
        if (record == QLatin1String("stored"))
            storeRecord();
        // Forgetting what was loaded makes the screen read the records again. Marking the store
        // unavailable makes that read fail for the "unreadable" row.
        SecureStore::forgetLoaded();
        SecureStore::setMemoryBackendAvailable(record != QLatin1String("unreadable"));

        PwdManageViewController* screen = open();
        QCOMPARE(screen->title(), PwdManageViewController::kTitle);
        QVERIFY(m_tabs->isTabBarHidden());
        QCOMPARE(screen->numberOfRows(), rows);
        // The table starts 20 pixels down and is rows × 61 pixels tall; for example, four rows
        // give 244.
        QCOMPARE(screen->tableView()->geometry(), QRect(0, 20, m_window->width(), rows * 61));
        QStringList titles{"登录密码", "交易密码", "手势密码"};
        if (rows == 4)
            titles << "指纹解锁";
        QCOMPARE(screen->dataArray, titles);
        // The fingerprint cell exists only when the fourth row is shown.
        QCOMPARE(bool(screen->gestureCell()), rows == 4);
        auto* gesture = qobject_cast<PwdTableViewCell*>(screen->cellForRow(2));
        QVERIFY(gesture);
        // The records are read from the keyring first (this run had forgotten them).
        QTRY_COMPARE(gesture->modifyButton->text(), gestureHint);
    }

    // Only a record known to be absent goes straight to the setting screen (which removes the
    // record); otherwise the login password is asked for first.
    void gestureRowTap_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<bool>("settingShown");
        QTest::newRow("no pattern: setting screen") << "none" << true;
        QTest::newRow("pattern stored: verify-login card") << "stored" << false;
        QTest::newRow("keyring cannot be read: verify-login card") << "unreadable" << false;
    }
    void gestureRowTap() {
        QFETCH(QString, record);
        QFETCH(bool, settingShown);
        if (record == QLatin1String("stored"))
            storeRecord();
        if (record == QLatin1String("unreadable")) {
            SecureStore::forgetLoaded();
            SecureStore::setMemoryBackendAvailable(false);
        }
        PwdManageViewController* screen = open();
        // Read, or found unreadable.
        QTRY_VERIFY(LockRecords::loaded() || LockRecords::unreadable());
        QTest::mouseClick(screen->cellForRow(2), Qt::LeftButton);
        auto* lock = VXLockViewController::existing();
        QCOMPARE(lock && lock->isShown(), settingShown);
        if (settingShown) {
            QVERIFY(lock->isSettingPassword());
            // Presented by the tab bar controller, above the security screen.
            QVERIFY(m_tabs->presentedViewController());
            return;
        }
        CallActivityView* layer = shownLayer(screen);
        QVERIFY(layer);
        QVERIFY(layer->confirmView);
        // The verify-login card shows the signed-in user's number.
        QCOMPARE(layer->confirmView->phoneLabel->text(), kPhone);
        // Cancelling leaves everything as it was, the gesture-change flag "NO".
        QTest::mouseClick(layer->confirmView->cancelButton, Qt::LeftButton);
        QVERIFY(!shownLayer(screen));
        QCOMPARE(UserInfoModel::defaultUser()->isModifyPassword(), QStringLiteral("NO"));
        if (record == QLatin1String("stored"))
            QCOMPARE(LockRecords::record(), LockRecords::Record::Present);
    }

    void switchShows_data() {
        QTest::addColumn<QString>("systemGesKey");
        QTest::addColumn<QString>("gesTureSwitch");
        QTest::addColumn<bool>("on");
        // The switch shows on only when the system key is "YES" and the stored choice is not "0";
        // an absent choice counts as on.
        QTest::newRow("YES, choice absent") << "YES"
                                            << "" << true;
        QTest::newRow("YES, choice 1") << "YES"
                                       << "1" << true;
        QTest::newRow("YES, choice 0") << "YES"
                                       << "0" << false;
        QTest::newRow("NO, choice 1") << "NO"
                                      << "1" << false;
        QTest::newRow("absent, choice 1") << ""
                                          << "1" << false;
    }
    void switchShows() {
        QFETCH(QString, systemGesKey);
        QFETCH(QString, gesTureSwitch);
        QFETCH(bool, on);
        setDefault(kSystemGesKey, systemGesKey);
        setDefault(kSwitchKey, gesTureSwitch);
        GesTureTableViewCell* cell = open()->gestureCell();
        QVERIFY(cell);
        QCOMPARE(cell->gesTureSwitch->isChecked(), on);
    }

    // A tap that turns the switch on asks the reader again: the stored flag may be stale either way.
    void switchTurnedOn_data() {
        QTest::addColumn<QString>("systemGesKey");
        QTest::addColumn<QString>("reader"); // "finger", "no finger", "no reader", "no service"
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("systemGesKeyAfter");
        QTest::addColumn<QString>("switchAfter");
        QTest::newRow("NO, still no reader: refused with the alert") << "NO"
                                                                     << "no reader" << false << "NO"
                                                                     << "";
        QTest::newRow("NO, a finger enrolled since: taken") << "NO"
                                                            << "finger" << true << "YES"
                                                            << "1";
        QTest::newRow("absent, reader with a finger: taken") << ""
                                                             << "finger" << true << "YES"
                                                             << "1";
        QTest::newRow("absent, no enrolled finger: refused") << ""
                                                             << "no finger" << false << "NO"
                                                             << "";
        QTest::newRow("YES, service gone since: refused") << "YES"
                                                          << "no service" << false << "NO"
                                                          << "0";
    }
    void switchTurnedOn() {
        QFETCH(QString, systemGesKey);
        QFETCH(QString, reader);
        QFETCH(bool, on);
        QFETCH(QString, systemGesKeyAfter);
        QFETCH(QString, switchAfter);
        setDefault(kSystemGesKey, systemGesKey);
        // With "YES" the switch shows off only by the user's choice.
        setDefault(kSwitchKey, systemGesKey == QLatin1String("YES") ? QStringLiteral("0") : QString());
        // Sets up the fake for the row: "no reader" removes the device, "no finger" clears the
        // enrolled fingers, and "no service" stops the fake on the bus.
        m_fake->hasDevice = reader != QLatin1String("no reader");
        if (reader == QLatin1String("no finger"))
            m_fake->fingers.clear();
        if (reader == QLatin1String("no service"))
            m_fake->stop();
        GesTureTableViewCell* cell = open()->gestureCell();
        QVERIFY(cell);
        // Each row starts with the switch off, so the tap always tries to turn it on.
        QVERIFY(!cell->gesTureSwitch->isChecked());

        QSignalSpy settled(cell, &GesTureTableViewCell::switchSettled);
        QTest::mouseClick(cell->gesTureSwitch, Qt::LeftButton);
        // Nothing is written before the reader's answer has reached the main thread.
        QVERIFY(cell->isAskingReader());
        QCOMPARE(storedDefault(kSystemGesKey), systemGesKey);
        // Waits for the cell to report that the reader's answer was applied.
        QVERIFY(settled.wait());
        QCOMPARE(cell->gesTureSwitch->isChecked(), on);
        QCOMPARE(storedDefault(kSystemGesKey), systemGesKeyAfter);
        // For example, the "no service" row ends with the system key "NO" while the stored choice
        // stays "0".
        QCOMPARE(storedDefault(kSwitchKey), switchAfter);
        if (on) {
            QVERIFY(!alert());
        } else {
            QTRY_VERIFY(alert());
            QCOMPARE(alert()->informativeText(), PwdManageViewController::kAlertMessage);
            // A desktop user is told where a finger is enrolled here, not a phone's settings path.
            QVERIFY(alert()->informativeText().contains(QStringLiteral("fprintd-enroll")));
            QVERIFY(alert()->informativeText().contains(QStringLiteral("指纹")));
            QVERIFY(!alert()->informativeText().contains(QStringLiteral("TouchID")));
            QCOMPARE(alert()->buttons().size(), 1);
            QCOMPARE(alert()->buttons().first()->text(), PwdManageViewController::kAlertKnown);
        }
        // Asking is not verifying: the reader is never claimed.
        QCOMPARE(m_fake->claims, 0);
    }

    void switchTurnedOffAsksNothing() {
        setDefault(kSystemGesKey, QStringLiteral("YES"));
        GesTureTableViewCell* cell = open()->gestureCell();
        QVERIFY(cell->gesTureSwitch->isChecked());
        // The fake's call count is taken before the tap, so any bus call the tap makes would show
        // as a difference.
        const int calls = int(m_fake->calls.size());
        QTest::mouseClick(cell->gesTureSwitch, Qt::LeftButton);
        QVERIFY(!cell->gesTureSwitch->isChecked());
        QCOMPARE(storedDefault(kSwitchKey), QStringLiteral("0"));
        QCOMPARE(storedDefault(kSystemGesKey), QStringLiteral("YES"));
        QVERIFY(test::drainPostedEvents());
        QCOMPARE(int(m_fake->calls.size()), calls);
        QVERIFY(!alert());
    }

    // The end of a confirmed login (the verify-login one included): the user's record decides, a
    // keyring that cannot be read never leads to the setting screen (which cannot be left without
    // storing a pattern), and a new sign-in gives the gesture attempts back.
    void endOfLogin_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("modify");
        QTest::addColumn<bool>("setting");
        QTest::newRow("no pattern: setting") << "none"
                                             << "NO" << true;
        QTest::newRow("pattern, plain login: nothing asked") << "stored"
                                                             << "NO" << false;
        QTest::newRow("pattern, verify-login: setting") << "stored"
                                                        << "YES" << true;
        QTest::newRow("keyring cannot be read: nothing asked") << "unreadable"
                                                               << "YES" << false;
    }
    void endOfLogin() {
        QFETCH(QString, record);
        QFETCH(QString, modify);
        QFETCH(bool, setting);
        if (record == QLatin1String("stored"))
            storeRecord();
        // Failures are set to 3, so a reset to 0 after sign-in can be seen.
        LockRecords::setFailures(3);
        // As after a sign-in as this user in a new run: the records are read from the keyring first.
        SecureStore::forgetLoaded();
        SecureStore::setMemoryBackendAvailable(record != QLatin1String("unreadable"));
        UserInfoModel::defaultUser()->setIsModifyPassword(modify);
        QSignalSpy finished(LoginSequence::instance(), &LoginSequence::loginFinished);
        // Runs the end of a login with the tab bar controller as the presenter; the call finishes
        // asynchronously, so the test waits for loginFinished.
        LoginSequence::checkLoginSuccessBlock(nullptr, nullptr, m_tabs.data());
        QTRY_COMPARE(finished.size(), 1);
        auto* lock = VXLockViewController::existing();
        QCOMPARE(lock && lock->isShown(), setting);
        if (setting)
            QVERIFY(lock->isSettingPassword());
        QCOMPARE(UserInfoModel::defaultUser()->isModifyPassword(), QStringLiteral("NO"));
        // With an unreadable keyring the failure count is not checked.
        if (record != QLatin1String("unreadable"))
            QCOMPARE(LockRecords::failures(), 0);
    }

    void fingerprintRowOutsideSwitchDoesNothing() {
        PwdManageViewController* screen = open();
        GesTureTableViewCell* cell = screen->gestureCell();
        QVERIFY(cell);
        // The click lands at x 20, mid-height, on the left of the row away from the switch, and
        // must change nothing.
        QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(20, cell->height() / 2));
        QVERIFY(!cell->gesTureSwitch->isChecked());
        QVERIFY(!Defaults::contains(kSwitchKey));
        QVERIFY(!shownLayer(screen));
        QVERIFY(!m_tabs->presentedViewController());
    }
};

VEXLO_TEST_MAIN(TestSecurityScreen)
#include "tst_security_screen.moc"
