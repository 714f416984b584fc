// The lock records belong to one user: another phone number signing in on the same device finds
// neither the first user's pattern nor their count of wrong drawings.
#include "support/TestSupport.h"

#include "base/session/LockRecords.h"
#include "base/session/UserInfoModel.h"
#include "platform/core/SecureStore.h"

#include <QCoreApplication>
#include <QTest>

using namespace vexlo;
using vexlo::platform::SecureStore;

class TestLockRecords : public QObject {
    Q_OBJECT

    static void as(const QString& phone) {
        UserInfoModel::defaultUser()->setUserPhoneNumber(phone);
        bool loaded = false;
        LockRecords::load([&loaded] { loaded = true; });
        QTRY_VERIFY(loaded);
    }

private slots:
    void initTestCase() { SecureStore::useMemoryBackend(); }

    void recordsArePerUser() {
        as(QStringLiteral("13800000101"));
        bool stored = false;
        LockRecords::store(QStringLiteral("0124"), [&stored](bool ok) { stored = ok; });
        LockRecords::setFailures(3);
        QTRY_VERIFY(stored);

        as(QStringLiteral("13800000102"));
        QCOMPARE(LockRecords::record(), LockRecords::Record::Absent);
        QCOMPARE(LockRecords::attemptsLeft(), LockRecords::kMaxAttempts);
        QVERIFY(!LockRecords::matches(QStringLiteral("0124")));

        // A new process reading the first user's keys again.
        SecureStore::forgetLoaded();
        as(QStringLiteral("13800000101"));
        QCOMPARE(LockRecords::record(), LockRecords::Record::Present);
        QCOMPARE(LockRecords::failures(), 3);
        QVERIFY(LockRecords::matches(QStringLiteral("0124")));
    }
};

VEXLO_TEST_CORE_MAIN(TestLockRecords)
#include "tst_lock_records.moc"
