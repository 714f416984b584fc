// A gesture record or count that cannot be read never costs the user the ticket. The keyring is the
// real one and holds ticket, record and count; only the reads of one entry fail (answered by the
// store's fault seam without asking the keyring: past the time limit, a bus error, the lock query
// failing). Each launch goes to the verify lock or to the login screen, never to signed-in content
// without a pattern, and afterwards the keyring still holds all three; the next launch that reads
// them locks again. A count the keyring refuses to write is asked for again, and never taken for stored.
#include "LockFixture.h"

#include <QtTest>

using namespace vexlo;
using platform::SecureStore;
using test::kUnreadable;
using test::LockFixture;

namespace {

const QString kPhone = QStringLiteral("13912340066");
const QString kPattern = QStringLiteral("01258");
const QString kTicket = QStringLiteral("ticket-keyring-faults");

} // namespace

class TestLockKeyringFaults : public QObject {
    Q_OBJECT
    LockFixture m_fixture;

private slots:
    void initTestCase() {
        if (!LockFixture::inKeyring())
            QSKIP("needs the Secret Service: run under scripts/with-keyring");
        LockFixture::prepareProcess(kPhone);
        SecureStore::setRetryPauseMs(50);
    }

    void cleanup() {
        m_fixture.quit();
        SecureStore::clearFaults();
        UserInfoModel::defaultUser()->setIsFirstRegister(QString());
    }

    void unreadableEntryKeepsTheTicket_data() {
        QTest::addColumn<QString>("entry");      // "record" or "count"
        QTest::addColumn<int>("status");         // SecureStore::Status of the failed reads
        QTest::addColumn<QString>("error");      // what the store was told
        QTest::addColumn<int>("failedReads");    // how many reads fail
        QTest::addColumn<bool>("registered");    // "isRegister" set: the launch asks for a new pattern
        QTest::addColumn<QString>("afterwards"); // "login" or "verify"
        const int failed = int(SecureStore::Status::Failed);
        const int unavailable = int(SecureStore::Status::Unavailable);
        QTest::newRow("record: past its time limit") << "record" << failed << "timed out" << 100 << false << "login";
        QTest::newRow("record: a bus error")
            << "record" << unavailable << "org.freedesktop.DBus.Error.NoReply" << 100 << false << "login";
        QTest::newRow("record: the lock query failing")
            << "record" << failed << "could not ask the keyring: org.freedesktop.DBus.Error.Failed" << 100 << false
            << "login";
        QTest::newRow("count unreadable") << "count" << failed << "timed out" << 100 << false << "login";
        QTest::newRow("record unreadable, after a registration")
            << "record" << failed << "timed out" << 100 << true << "login";
        // A failed read is read again before anything is decided on it.
        QTest::newRow("record unreadable once") << "record" << failed << "timed out" << 1 << false << "verify";
        QTest::newRow("count unreadable twice")
            << "count" << unavailable << "org.freedesktop.DBus.Error.NoReply" << 2 << false << "verify";
    }
    void unreadableEntryKeepsTheTicket() {
        QFETCH(QString, entry);
        QFETCH(int, status);
        QFETCH(QString, error);
        QFETCH(int, failedReads);
        QFETCH(bool, registered);
        QFETCH(QString, afterwards);
        QVERIFY(LockFixture::store(kTicket, kPattern, 2));
        const QString key = entry == u"record" ? LockRecords::recordKey() : LockRecords::failuresKey();
        SecureStore::failReads(key, SecureStore::Status(status), failedReads, error);
        if (registered)
            UserInfoModel::defaultUser()->setIsFirstRegister(QStringLiteral("YES"));

        QVERIFY(m_fixture.launch());
        if (afterwards == u"login")
            QTRY_VERIFY_WITH_TIMEOUT(LockFixture::loginOnTop(), LockFixture::kWaitMs);
        else
            QTRY_VERIFY_WITH_TIMEOUT(LockFixture::verifyReady(), LockFixture::kWaitMs);
        QVERIFY(LockFixture::writesAnswered());
        QVERIFY(test::drainPostedEvents());
        QVERIFY(!LockFixture::signedInWithoutPattern());
        if (afterwards == u"login") {
            // Signed out for this run: closing the login screen shows nothing signed in.
            QVERIFY(UserInfoModel::defaultUser()->userPPU().isEmpty());
        } else {
            QCOMPARE(LockFixture::prompt(), VXLockViewController::kAttemptsLeftPrompt.arg(3));
        }
        m_fixture.quit();

        SecureStore::clearFaults();
        QCOMPARE(LockFixture::keyringValue(QStringLiteral("ppu")).value_or(kUnreadable), kTicket);
        const std::optional<QString> record = LockFixture::keyringValue(LockRecords::recordKey());
        QVERIFY(record && !record->isEmpty());
        QCOMPARE(LockFixture::keyringValue(LockRecords::failuresKey()).value_or(kUnreadable), QStringLiteral("2"));

        // Read again, the keyring locks the user's session as before.
        UserInfoModel::defaultUser()->setIsFirstRegister(QString());
        QVERIFY(m_fixture.launch());
        QTRY_VERIFY_WITH_TIMEOUT(LockFixture::verifyReady(), LockFixture::kWaitMs);
        QCOMPARE(UserInfoModel::defaultUser()->userPPU(), kTicket);
    }

    // A wrong drawing's count that the keyring refuses is asked for again; refused every time, the
    // grid takes no further drawing (a relaunch would give it back), the screen says so and the
    // password login below it is the way on. The keyring keeps the count it had.
    void countWriteRefused_data() {
        QTest::addColumn<int>("refusals");
        QTest::addColumn<bool>("stored");
        QTest::newRow("refused once") << 1 << true;
        QTest::newRow("refused every time") << VXLockViewController::kCountWriteAttempts << false;
    }
    void countWriteRefused() {
        QFETCH(int, refusals);
        QFETCH(bool, stored);
        QVERIFY(LockFixture::store(kTicket, kPattern, 2));
        QVERIFY(m_fixture.launch());
        QTRY_VERIFY_WITH_TIMEOUT(LockFixture::verifyReady(), LockFixture::kWaitMs);
        SecureStore::failWrites(LockRecords::failuresKey(), SecureStore::Status::Failed, refusals);

        LockFixture::draw(QStringLiteral("8765"));
        QVERIFY(LockFixture::writesAnswered());
        QVERIFY(test::drainPostedEvents());
        QVERIFY(LockFixture::lockOnTop(false));
        if (stored) {
            QCOMPARE(LockFixture::prompt(), VXLockViewController::kAttemptsLeftPrompt.arg(2));
            QVERIFY(!LockFixture::lock()->lockView->isHeld());
            QTRY_VERIFY_WITH_TIMEOUT(LockFixture::verifyReady(), LockFixture::kWaitMs);
        } else {
            QCOMPARE(LockFixture::prompt(), VXLockViewController::kCountNotStoredPrompt);
            QVERIFY(LockFixture::lock()->lockView->isHeld());
            QTest::mouseClick(LockFixture::lock()->accountLoginLabel, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(LockFixture::loginOnTop(), LockFixture::kWaitMs);
        }
        QVERIFY(LockFixture::writesAnswered());
        m_fixture.quit();
        SecureStore::clearFaults();
        QCOMPARE(LockFixture::keyringValue(LockRecords::failuresKey()).value_or(kUnreadable),
                 stored ? QStringLiteral("3") : QStringLiteral("2"));
    }
};

VEXLO_TEST_MAIN(TestLockKeyringFaults)
#include "tst_lock_keyring_faults.moc"
