// SessionWatch against python3-dbusmock's logind and a screen saver, each on a private bus: the
// state the session is in when the watch starts, and logind's sleep inhibitor around a suspend.
// The roads back and the relock after them are in e2e/tst_lock_returns.
#include "platform/core/SessionWatch.h"
#include "support/DbusMock.h"
#include "support/FakeFprintd.h"
#include "support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <unistd.h>

using vexlo::platform::SessionWatch;

namespace {

using namespace vexlo::test::dbusmock;

const QString kSessionId = QStringLiteral("c3");

} // namespace

// Keeps one private system bus and one private session bus, plus the logind and screen saver mock
// processes, for the whole test case; each test changes the mocks' state in place instead of
// restarting them.
class TestSessionWatch : public QObject {
    Q_OBJECT
    std::unique_ptr<vexlo::test::PrivateBus> m_systemBus;
    std::unique_ptr<vexlo::test::PrivateBus> m_sessionBus;
    QProcess m_logind;
    QProcess m_screenSaver;
    // Object path of the mock session, taken from AddSession's reply in initTestCase; setSession
    // sends its property updates there.
    QString m_sessionPath;

    // Qt's default connections read DBUS_SYSTEM_BUS_ADDRESS and DBUS_SESSION_BUS_ADDRESS, so these
    // reach the private buses only because initTestCase sets both variables before either helper
    // is first called.
    QDBusConnection system() const { return QDBusConnection::systemBus(); }
    QDBusConnection session() const { return QDBusConnection::sessionBus(); }

    // UpdateProperties takes the interface name and a map of property values; only the properties
    // named in the map change. A failing QCOMPARE here returns from this helper alone, though the
    // failure is still recorded for the test.
    void setSession(const QVariantMap& properties) {
        QCOMPARE(call(system(), kLogind, m_sessionPath, kMock, QStringLiteral("UpdateProperties"),
                      {kSession, QVariant::fromValue(properties)})
                     .type(),
                 QDBusMessage::ReplyMessage);
    }
    // Replaces the mock's GetActive with a method that takes no arguments and answers a boolean
    // ("b") computed by the Python line "ret = True" or "ret = False". No ActiveChanged signal
    // goes out, which is why awayAtStart emits one itself.
    void setScreenSaverActive(bool active) {
        QCOMPARE(call(session(), kScreenSaver, kScreenSaverPath, kMock, QStringLiteral("AddMethod"),
                      {kScreenSaver, QStringLiteral("GetActive"), QString(), QStringLiteral("b"),
                       QStringLiteral("ret = %1").arg(active ? QStringLiteral("True") : QStringLiteral("False"))})
                     .type(),
                 QDBusMessage::ReplyMessage);
    }
    // logind's inhibitors as it lists them, each as "what who mode".
    QStringList inhibitors() {
        // logind answers with an array of (what, who, why, mode, uid, pid) structures, so the
        // reads below must keep that order.
        const QDBusMessage reply = call(system(), kLogind, kManagerPath, kManager, QStringLiteral("ListInhibitors"));
        QStringList listed;
        const QDBusArgument array = reply.arguments().value(0).value<QDBusArgument>();
        array.beginArray();
        while (!array.atEnd()) {
            QString what, who, why, mode;
            // uid and pid, like why, are read only to step past them.
            uint uid = 0, pid = 0;
            array.beginStructure();
            array >> what >> who >> why >> mode >> uid >> pid;
            array.endStructure();
            // A sleep inhibitor taken by an app named "x" in delay mode is listed as "sleep x
            // delay", the form sleepInhibitor compares against.
            listed.append(QStringList{what, who, mode}.join(u' '));
        }
        array.endArray();
        return listed;
    }
    // The mock emits logind's PrepareForSleep with a single boolean: true just before a suspend,
    // false on resume.
    void prepareForSleep(bool sleeping) {
        QCOMPARE(call(system(), kLogind, kManagerPath, kMock, QStringLiteral("EmitSignal"),
                      {kManager, QStringLiteral("PrepareForSleep"), QStringLiteral("b"),
                       QVariant::fromValue(QVariantList{sleeping})})
                     .type(),
                 QDBusMessage::ReplyMessage);
    }

private slots:
    void initTestCase() {
        // Both buses must exist and their addresses must be in the environment before system() or
        // session() is first called, or the connections would go to the machine's own buses.
        m_systemBus = std::make_unique<vexlo::test::PrivateBus>();
        m_sessionBus = std::make_unique<vexlo::test::PrivateBus>();
        QVERIFY(!m_systemBus->address().isEmpty() && !m_sessionBus->address().isEmpty());
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_systemBus->address().toUtf8());
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_sessionBus->address().toUtf8());
        qputenv("XDG_SESSION_ID", kSessionId.toUtf8());
        QVERIFY(system().isConnected() && session().isConnected());

        QVERIFY(start(m_logind, {QStringLiteral("--template"), QStringLiteral("logind")}, system(), kLogind));
        // The arguments are session id, seat, uid, user name and whether the session is active;
        // the id matches XDG_SESSION_ID set above.
        const QDBusMessage added =
            call(system(), kLogind, kManagerPath, kMock, QStringLiteral("AddSession"),
                 {kSessionId, QStringLiteral("seat0"), uint(getuid()), QStringLiteral("vexlo"), true});
        QCOMPARE(added.type(), QDBusMessage::ReplyMessage);
        m_sessionPath = added.arguments().value(0).toString();
        // The same kScreenSaver string is passed as both the bus name and the interface.
        QVERIFY(start(m_screenSaver, {kScreenSaver, kScreenSaverPath, kScreenSaver}, session(), kScreenSaver));
    }

    // Both mocks end here, while the private buses they use still exist; the buses go only when
    // the test object is destroyed.
    void cleanupTestCase() {
        for (QProcess* mock : {&m_logind, &m_screenSaver}) {
            mock->terminate();
            mock->waitForFinished();
        }
    }

    // The app may start in a session that is already locked, inactive or under the screen saver.
    void awayAtStart_data() {
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("lockedHint");
        QTest::addColumn<bool>("saver");
        // Each row sets exactly one reason for being away, with the other two sources showing a
        // present user.
        QTest::newRow("LockedHint") << true << true << false;
        QTest::newRow("inactive") << false << false << false;
        QTest::newRow("screen saver active") << true << false << true;
    }
    void awayAtStart() {
        QFETCH(bool, active);
        QFETCH(bool, lockedHint);
        QFETCH(bool, saver);
        // The state is set before the watch exists, so the watch has to find it when it starts
        // rather than from a later change.
        setSession({{QStringLiteral("Active"), active}, {QStringLiteral("LockedHint"), lockedHint}});
        setScreenSaverActive(saver);

        SessionWatch watch;
        QSignalSpy changed(&watch, &SessionWatch::awayChanged);
        watch.start();
        QTRY_VERIFY_WITH_TIMEOUT(watch.isAway(), kWaitMs);
        // The start-up state must produce exactly one awayChanged, not one per source that reports
        // away.
        QCOMPARE(changed.count(), 1);

        // And it ends by the same road.
        if (saver)
            call(session(), kScreenSaver, kScreenSaverPath, kMock, QStringLiteral("EmitSignal"),
                 {kScreenSaver, QStringLiteral("ActiveChanged"), QStringLiteral("b"),
                  QVariant::fromValue(QVariantList{false})});
        // Returning every source to active, unlocked and no screen saver also leaves the mocks
        // clean for the next row.
        setSession({{QStringLiteral("Active"), true}, {QStringLiteral("LockedHint"), false}});
        setScreenSaverActive(false);
        QTRY_VERIFY_WITH_TIMEOUT(!watch.isAway(), kWaitMs);
    }

    // logind waits for the delay inhibitor before the machine sleeps: it is held until the time away
    // is stamped (awayChanged), released then, and taken again on resume.
    void sleepInhibitor() {
        const QString held = QCoreApplication::applicationName() + QStringLiteral(" delay");
        {
            // Waits for inhibitors left by watches from earlier tests to disappear, so the count
            // checked below covers only this watch.
            QTRY_VERIFY_WITH_TIMEOUT(inhibitors().isEmpty(), kWaitMs);
            SessionWatch watch;
            watch.start();
            QTRY_VERIFY_WITH_TIMEOUT(watch.holdsSleepInhibitor(), kWaitMs);
            QCOMPARE(inhibitors(), QStringList{QStringLiteral("sleep ") + held});

            bool heldWhenStamped = false;
            QStringList listedWhenStamped;
            // The lambda captures by reference and records, at the moment awayChanged(true) fires,
            // whether the inhibitor is still held and what logind lists.
            connect(&watch, &SessionWatch::awayChanged, this, [&](bool away) {
                if (!away)
                    return;
                heldWhenStamped = watch.holdsSleepInhibitor();
                listedWhenStamped = inhibitors();
            });
            prepareForSleep(true);
            QTRY_VERIFY_WITH_TIMEOUT(watch.isAway(), kWaitMs);
            QVERIFY(heldWhenStamped);
            QCOMPARE(listedWhenStamped.size(), 1);
            QVERIFY(!watch.holdsSleepInhibitor());
            // Retried, because logind's list can still show the inhibitor after the watch has let
            // it go.
            QTRY_VERIFY_WITH_TIMEOUT(inhibitors().isEmpty(), kWaitMs);

            prepareForSleep(false);
            // On resume both must happen: the away state clears and the inhibitor is taken again.
            QTRY_VERIFY_WITH_TIMEOUT(!watch.isAway() && watch.holdsSleepInhibitor(), kWaitMs);
            QCOMPARE(inhibitors(), QStringList{QStringLiteral("sleep ") + held});
        }
        // A watch that goes releases it.
        QTRY_VERIFY_WITH_TIMEOUT(inhibitors().isEmpty(), kWaitMs);
    }
};

VEXLO_TEST_CORE_MAIN(TestSessionWatch)
#include "tst_session_watch.moc"
