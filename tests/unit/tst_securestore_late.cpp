// The session's secure keys against a keyring that answers late (the memory backend holding its
// answers): no call waits for the keyring, writes are seen at once, failures are reported, and a
// keyring out of reach leaves the ticket "unknown" rather than "logged out".
#include "support/TestSupport.h"

#include "base/session/UserInfoModel.h"
#include "platform/core/SecureStore.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTest>

using vexlo::UserInfoModel;
using vexlo::platform::SecureStore;
using State = SecureStore::State;

Q_DECLARE_METATYPE(SecureStore::State)

namespace {

const QString kPPU = QString::fromLatin1(UserInfoModel::kPPUKey);
const QString kNone = QStringLiteral("<none>");

QStringList g_log;
QtMessageHandler g_previous = nullptr;

void record(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    g_log << QString::fromLatin1(context.category) + QLatin1Char(' ') + message;
    if (g_previous)
        g_previous(type, context, message);
}

// A task posted now that must still be pending when the call under test returns. It is posted to
// the probe's own object, so a row that ends before the task runs takes it along (no write to a
// probe that is gone).
struct PostedProbe {
    QObject context;
    bool ran = false;
    PostedProbe() {
        QMetaObject::invokeMethod(
            &context, [this] { ran = true; }, Qt::QueuedConnection);
    }
};

} // namespace

class TestSecureStoreLate : public QObject {
    Q_OBJECT
    UserInfoModel* user() { return UserInfoModel::defaultUser(); }

private slots:
    void initTestCase() {
        SecureStore::useMemoryBackend();
        g_previous = qInstallMessageHandler(record);
    }
    void cleanupTestCase() { qInstallMessageHandler(g_previous); }

    void init() {
        SecureStore::clearMemoryBackend();
        g_log.clear();
    }

    void sessionAgainstALateKeyring_data() {
        QTest::addColumn<QString>("stored"); // what the keyring holds at start; kNone for nothing
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QString>("op");           // "load", "write T2", "remove", "load, write T2"
        QTest::addColumn<State>("stateAtOnce");    // right after the call, before the keyring answers
        QTest::addColumn<State>("stateAfter");     // once it has answered
        QTest::addColumn<QString>("ticketAfter");  // userPPU() then
        QTest::addColumn<QString>("keyringAfter"); // what the keyring holds then
        QTest::addColumn<bool>("storeOk");         // the write's or removal's report

        QTest::newRow("load a stored ticket") << "T1" << true << "load" << State::Loading << State::Known << "T1"
                                              << "T1" << true;
        QTest::newRow("load with no ticket stored")
            << kNone << true << "load" << State::Loading << State::NotFound << "" << kNone << true;
        QTest::newRow("load from a keyring out of reach is unknown")
            << "T1" << false << "load" << State::Loading << State::Unknown << ""
            << "T1" << true;
        QTest::newRow("write is seen at once") << "T1" << true << "write T2" << State::Known << State::Known << "T2"
                                               << "T2" << true;
        QTest::newRow("failed write is reported and kept for this run")
            << "T1" << false << "write T2" << State::Known << State::Known << "T2"
            << "T1" << false;
        QTest::newRow("removal is seen at once")
            << "T1" << true << "remove" << State::NotFound << State::NotFound << "" << kNone << true;
        QTest::newRow("failed removal is reported")
            << "T1" << false << "remove" << State::NotFound << State::NotFound << ""
            << "T1" << false;
        QTest::newRow("a write beats the load it overtook")
            << "T1" << true << "load, write T2" << State::Known << State::Known << "T2"
            << "T2" << true;
    }
    void sessionAgainstALateKeyring() {
        QFETCH(QString, stored);
        QFETCH(bool, reachable);
        QFETCH(QString, op);
        QFETCH(State, stateAtOnce);
        QFETCH(State, stateAfter);
        QFETCH(QString, ticketAfter);
        QFETCH(QString, keyringAfter);
        QFETCH(bool, storeOk);

        if (stored != kNone) {
            SecureStore::write(kPPU, stored);
            QTRY_VERIFY(SecureStore::memoryBackendValue(kPPU));
        }
        SecureStore::forgetLoaded(); // a fresh run
        QVERIFY(!user()->ticketKnown());
        SecureStore::setMemoryBackendAvailable(reachable);
        SecureStore::setMemoryBackendLate(true);

        bool loaded = false;
        std::optional<bool> storeReport;
        PostedProbe probe;
        for (const QString& step : op.split(QStringLiteral(", "))) {
            if (step == u"load")
                UserInfoModel::loadSession([&] { loaded = true; });
            else if (step == u"write T2")
                user()->setUserPPU(QStringLiteral("T2"), [&](bool ok) { storeReport = ok; });
            else if (step == u"remove")
                user()->removeUserPPU([&](bool ok) { storeReport = ok; });
        }
        // Nothing ran inside the calls: the posted task still waits, and so does every answer.
        QVERIFY(!probe.ran);
        QVERIFY(!loaded);
        QVERIFY(!storeReport);
        QCOMPARE(SecureStore::state(kPPU), stateAtOnce);
        if (stateAtOnce == State::Known)
            QCOMPARE(user()->userPPU(), QStringLiteral("T2"));
        else
            QVERIFY(user()->userPPU().isEmpty());
        QVERIFY(SecureStore::pendingMemoryAnswers() > 0);

        SecureStore::answerMemoryBackend();
        if (op.contains(u"load"))
            QTRY_VERIFY(loaded);
        if (op.contains(u"write") || op.contains(u"remove")) {
            QTRY_VERIFY(storeReport);
            QCOMPARE(*storeReport, storeOk);
        }
        QCOMPARE(SecureStore::state(kPPU), stateAfter);
        QCOMPARE(user()->userPPU(), ticketAfter);
        QCOMPARE(user()->ticketKnown(), stateAfter != State::Unknown);
        QCOMPARE(SecureStore::memoryBackendValue(kPPU).value_or(kNone), keyringAfter);

        // Failures are told in the store's category, and no ticket ever reaches a log line.
        const bool failed = !reachable;
        QCOMPARE(std::any_of(g_log.begin(), g_log.end(),
                             [](const QString& line) { return line.startsWith(QLatin1String("vexlo.store ")); }),
                 failed);
        for (const QString& line : std::as_const(g_log))
            QVERIFY2(!line.contains(QLatin1String("T1")) && !line.contains(QLatin1String("T2")), qPrintable(line));
    }

    // Further keys (the gesture records) load the same way; the callback waits for every one of them,
    // and is dropped when its owner is gone.
    void preloadWaitsForEveryKey() {
        const QString lock = QStringLiteral("passwordGlock13800000000");
        SecureStore::write(lock, QStringLiteral("0,1,2,5,8"));
        QTRY_VERIFY(SecureStore::memoryBackendValue(lock));
        SecureStore::forgetLoaded();
        SecureStore::setMemoryBackendLate(true);

        int done = 0;
        int dropped = 0;
        auto* owner = new QObject;
        UserInfoModel::loadSession([&] { ++done; }, nullptr, {lock});
        SecureStore::preload(
            {lock}, [&] { ++dropped; }, owner);
        QCOMPARE(SecureStore::pendingMemoryAnswers(), 2); // one read per key, even when asked twice
        delete owner;
        SecureStore::answerMemoryBackend();
        QTRY_COMPARE(done, 1);
        QCOMPARE(SecureStore::state(lock), State::Known);
        QCOMPARE(SecureStore::value(lock), QStringLiteral("0,1,2,5,8"));
        QCOMPARE(SecureStore::state(kPPU), State::NotFound);

        // Already known keys are not read again; the callback still comes later, never inside the call.
        SecureStore::preload({lock, kPPU}, [&] { ++done; });
        QCOMPARE(SecureStore::pendingMemoryAnswers(), 0);
        QCOMPARE(done, 1);
        QTRY_COMPARE(done, 2);
        QCOMPARE(dropped, 0);
    }

    // A keyring out of reach at start-up may be back later: a second load tries again.
    void unknownKeyIsTriedAgain() {
        SecureStore::write(kPPU, QStringLiteral("T1"));
        QTRY_VERIFY(SecureStore::memoryBackendValue(kPPU));
        SecureStore::forgetLoaded();
        SecureStore::setMemoryBackendAvailable(false);
        bool loaded = false;
        UserInfoModel::loadSession([&] { loaded = true; });
        QTRY_VERIFY(loaded);
        QCOMPARE(SecureStore::state(kPPU), State::Unknown);

        SecureStore::setMemoryBackendAvailable(true);
        loaded = false;
        UserInfoModel::loadSession([&] { loaded = true; });
        QTRY_VERIFY(loaded);
        QCOMPARE(user()->userPPU(), QStringLiteral("T1"));
    }
};

VEXLO_TEST_CORE_MAIN(TestSecureStoreLate)
#include "tst_securestore_late.moc"
