/*
 * Drives the Biometrics singleton against a fake fingerprint daemon on a private D-Bus.
 * initTestCase starts the bus once and points Biometrics at it through the override variable. init
 * starts a fresh fake for each test, and cleanup waits until no evaluation is running before
 * dropping it. Each test scripts the fake, calls evaluate(), polls with QTRY until the callback
 * has stored a result, then checks the claim, release and verify counts and the call order the
 * fake recorded.
 */
#include "support/FakeFprintd.h"
#include "support/TestSupport.h"

#include "platform/core/Biometrics.h"

#include <QtTest>

#include <memory>
#include <optional>

using namespace vexlo;
using namespace vexlo::platform;
using Result = Biometrics::Result;

// Registering Result lets it be used as a QTest data column and in QFETCH.
Q_DECLARE_METATYPE(Biometrics::Result)

class TestBiometrics : public QObject {
    Q_OBJECT

    std::unique_ptr<test::PrivateBus> m_bus;
    std::unique_ptr<test::FakeFprintd> m_fake;
    // Empty until the evaluation callback fires.
    std::optional<Result> m_result;

    void evaluate() {
        // Cleared first, so a result left from an earlier evaluation cannot satisfy the
        // QTRY_VERIFY that follows.
        m_result.reset();
        // The test object is passed along with the callback, whereas the second evaluation in
        // secondEvaluationWhileRunningFails passes no such object.
        Biometrics::instance()->evaluate([this](Result r) { m_result = r; }, this);
    }

private slots:
    void initTestCase() {
        m_bus = std::make_unique<test::PrivateBus>();
        QVERIFY2(!m_bus->address().isEmpty(), "dbus-daemon did not start");
        // The variable is set before Biometrics::bus() is first queried on the next line, so the
        // connection it checks is the one to the private bus.
        qputenv(Biometrics::kBusOverrideVariable, m_bus->address().toUtf8());
        QVERIFY(Biometrics::bus().isConnected());
    }
    void init() {
        m_fake = std::make_unique<test::FakeFprintd>(m_bus->address());
        QVERIFY(m_fake->start());
    }
    void cleanup() {
        // Waiting here keeps the fake alive until any evaluation still talking to it has finished.
        QTRY_VERIFY(!Biometrics::instance()->isEvaluating());
        m_fake.reset();
    }
    void cleanupTestCase() { m_bus.reset(); }

    void outcomes_data() {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<bool>("hasDevice");
        QTest::addColumn<bool>("enrolled");
        QTest::addColumn<Result>("result");
        QTest::addColumn<int>("claims");
        QTest::addColumn<int>("verifyStarts");
        // Each script entry is the fake's answer to one verify attempt. For example, three
        // "verify-no-match" entries give three verify starts and Failed, and "verify-retry-scan+"
        // is answered within the same start. The rows without a reader or without an enrolled
        // finger must end NotAvailable with no claim at all.
        QTest::newRow("match") << QStringList{"verify-match"} << true << true << Result::Success << 1 << 1;
        QTest::newRow("three no-matches") << QStringList{"verify-no-match", "verify-no-match", "verify-no-match"}
                                          << true << true << Result::Failed << 1 << 3;
        QTest::newRow("two no-matches then match") << QStringList{"verify-no-match", "verify-no-match", "verify-match"}
                                                   << true << true << Result::Success << 1 << 3;
        QTest::newRow("retry scan then match")
            << QStringList{"verify-retry-scan+", "verify-match"} << true << true << Result::Success << 1 << 1;
        QTest::newRow("reader disconnected")
            << QStringList{"verify-disconnected"} << true << true << Result::NotAvailable << 1 << 1;
        QTest::newRow("unknown error") << QStringList{"verify-unknown-error"} << true << true << Result::NotAvailable
                                       << 1 << 1;
        QTest::newRow("no reader") << QStringList{} << false << true << Result::NotAvailable << 0 << 0;
        QTest::newRow("no enrolled finger") << QStringList{} << true << false << Result::NotAvailable << 0 << 0;
    }
    void outcomes() {
        QFETCH(QStringList, script);
        QFETCH(bool, hasDevice);
        QFETCH(bool, enrolled);
        QFETCH(Result, result);
        QFETCH(int, claims);
        QFETCH(int, verifyStarts);
        m_fake->script = script;
        m_fake->hasDevice = hasDevice;
        if (!enrolled)
            m_fake->fingers.clear();
        evaluate();
        QTRY_VERIFY(m_result.has_value());
        QCOMPARE(*m_result, result);
        QCOMPARE(m_fake->claims, claims);
        // QTRY because the release may reach the fake after the result has already been delivered.
        QTRY_COMPARE(m_fake->releases, claims); // claim and release paired, whatever the end
        QCOMPARE(m_fake->verifyStarts, verifyStarts);
        QVERIFY(!m_fake->claimed);
    }

    void ownCancelIsUserCancel() {
        // "hold" keeps the fake's verify running until the test acts.
        m_fake->script = {"hold"};
        QSignalSpy started(m_fake.get(), &test::FakeFprintd::verifyStarted);
        evaluate();
        QVERIFY(started.wait());
        Biometrics::instance()->cancel();
        // The result arrives later from the event loop, never from within cancel() itself.
        QVERIFY(!m_result); // never inside the caller
        QTRY_VERIFY(m_result.has_value());
        QCOMPARE(*m_result, Result::UserCancel);
        QTRY_COMPARE(m_fake->releases, 1);
        // Stop comes before release.
        QVERIFY(m_fake->calls.lastIndexOf("VerifyStop") < m_fake->calls.lastIndexOf("Release"));
    }

    void serviceAbsent() {
        // With the fake stopped before evaluate(), the service is absent from the bus.
        m_fake->stop();
        evaluate();
        QTRY_VERIFY(m_result.has_value());
        QCOMPARE(*m_result, Result::NotAvailable);
    }

    void serviceGoneMidVerify() {
        m_fake->script = {"hold"};
        QSignalSpy started(m_fake.get(), &test::FakeFprintd::verifyStarted);
        evaluate();
        QVERIFY(started.wait());
        // Stopping the fake while a verify is held must end the evaluation with NotAvailable
        // rather than leave it waiting.
        m_fake->stop();
        QTRY_VERIFY(m_result.has_value());
        QCOMPARE(*m_result, Result::NotAvailable);
    }

    void secondEvaluationWhileRunningFails() {
        m_fake->script = {"hold"};
        QSignalSpy started(m_fake.get(), &test::FakeFprintd::verifyStarted);
        evaluate();
        QVERIFY(started.wait());
        std::optional<Result> second;
        // A second request while one is running fails with Failed, while the first stays pending
        // and the fake sees only one claim.
        Biometrics::instance()->evaluate([&](Result r) { second = r; });
        QTRY_VERIFY(second.has_value());
        QCOMPARE(*second, Result::Failed);
        QVERIFY(!m_result);
        // Cancelling ends the held first evaluation so that cleanup's wait for !isEvaluating() can
        // succeed.
        Biometrics::instance()->cancel();
        QTRY_COMPARE(m_fake->releases, 1);
        QCOMPARE(m_fake->claims, 1);
    }
};

VEXLO_TEST_CORE_MAIN(TestBiometrics)
#include "tst_biometrics.moc"
