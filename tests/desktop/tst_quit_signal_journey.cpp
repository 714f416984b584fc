// Ctrl+C in the terminal (SIGINT) and `kill` (SIGTERM) end the app as a close of its window does:
// a ticket written just before is in the keyring afterwards, and the app ends with status 0. The
// keyring is a gnome-keyring of this test's own on a private session bus; it is held stopped while
// the sign-in writes the ticket, so the signal comes while the write waits for the keyring's answer.
// The write's message may have left already, so the keyring may store it whether or not the app
// waited: a second signal still answered by the app, and what the bus carried (dbus-monitor), show
// that the keyring's answer reached the app before the app left.
#include "DesktopPoints.h"
#include "DesktopSession.h"

#include "platform/core/SecureStore.h"
#include "support/PrivateKeyring.h"
#include "support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace vexlo;
namespace points = test::points;

namespace {

const QString kPassword = QStringLiteral("right99");
const QString kTicketKey = QStringLiteral("ppu");
constexpr int kWaitMs = 20000;
const QString kWaiting = QStringLiteral("quitting once the keyring has answered");

} // namespace

class TestQuitSignalJourney : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    test::PrivateKeyring m_keyring;
    QProcess m_monitor;
    QString m_traffic;
    bool m_keyringStopped = false;
    test::DesktopSession m_session;

    // The keyring takes no more calls (they wait on the bus) until it goes on.
    bool holdKeyring(bool hold) {
        if (::kill(pid_t(m_keyring.keyringPid()), hold ? SIGSTOP : SIGCONT) != 0)
            return false;
        m_keyringStopped = hold;
        return true;
    }

    // The bus's traffic as dbus-monitor prints it: a header line per message, then its arguments.
    QString busTraffic() {
        m_traffic += QString::fromUtf8(m_monitor.readAllStandardOutput());
        return m_traffic;
    }

    // Whether the app's last CreateItem was answered on the bus before the app's connection left it.
    bool writeAnsweredBeforeLeaving() {
        // Everything the bus carried until now is printed once a call of ours made after it is.
        const qsizetype marks = busTraffic().count(QLatin1String("member=GetId"));
        QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
        if (!test::waitUntil([&] { return busTraffic().count(QLatin1String("member=GetId")) > marks; }, kWaitMs)) {
            qWarning("dbus-monitor printed nothing");
            return false;
        }
        const QStringList lines = busTraffic().split(QLatin1Char('\n'));
        const QRegularExpression call(
            QStringLiteral("^method call .* sender=(\\S+) -> .* serial=(\\d+) .*member=CreateItem$"));
        qsizetype callAt = -1;
        QString sender;
        QString serial;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QRegularExpressionMatch match = call.match(lines.at(i));
            if (match.hasMatch()) {
                callAt = i;
                sender = match.captured(1);
                serial = match.captured(2);
            }
        }
        if (callAt < 0) {
            qWarning("no CreateItem on the bus");
            return false;
        }
        qsizetype answeredAt = -1;
        qsizetype leftAt = -1;
        for (qsizetype i = callAt + 1; i < lines.size(); ++i) {
            const QString& line = lines.at(i);
            if (answeredAt < 0 && line.startsWith(QLatin1String("method return")) &&
                line.contains(QStringLiteral("destination=%1 ").arg(sender)) &&
                line.endsWith(QStringLiteral("reply_serial=%1").arg(serial)))
                answeredAt = i;
            // NameOwnerChanged(name, old owner, ""): the connection is gone.
            if (leftAt < 0 && line.contains(QLatin1String("member=NameOwnerChanged")) && i + 3 < lines.size() &&
                lines.at(i + 1).trimmed() == QStringLiteral("string \"%1\"").arg(sender) &&
                lines.at(i + 3).trimmed() == QLatin1String("string \"\""))
                leftAt = i;
        }
        if (answeredAt < 0 || leftAt < 0 || answeredAt > leftAt) {
            qWarning("CreateItem of %s answered at line %lld, %s left at line %lld", qPrintable(sender),
                     static_cast<long long>(answeredAt), qPrintable(sender), static_cast<long long>(leftAt));
            return false;
        }
        return true;
    }

    int checks() { return int(m_session.sandbox().requestsTo(QStringLiteral("/api/login/checkLogin")).size()); }
    QString checkedTicket() {
        const QJsonArray checks = m_session.sandbox().requestsTo(QStringLiteral("/api/login/checkLogin"));
        return checks.isEmpty() ? QString()
                                : test::DesktopSession::header(checks.last().toObject(), QStringLiteral("PPU"));
    }

    static void removeTicket() {
        bool answered = false;
        platform::SecureStore::remove(kTicketKey,
                                      [&answered](const platform::SecureStore::Result&) { answered = true; });
        QVERIFY(test::waitUntil([&answered] { return answered; }, kWaitMs));
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // A session bus and a keyring of our own, for this process and the app alike.
        const QByteArray address = m_keyring.startBus();
        QVERIFY(!address.isEmpty());
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        m_monitor.start(QStringLiteral("dbus-monitor"), {QStringLiteral("--address"), QString::fromUtf8(address)});
        QVERIFY(m_monitor.waitForStarted());
        QVERIFY(m_keyring.startKeyring(m_dir.path(), kWaitMs));
        platform::SecureStore::useKeychainBackend();

        QVERIFY2(m_session.start(), "the desktop session did not start");
    }

    void cleanupTestCase() {
        if (m_keyringStopped)
            holdKeyring(false);
        m_session.stop();
        m_monitor.terminate();
        m_monitor.waitForFinished();
        m_keyring.stop();
    }

    void cleanup() {
        // A row that failed half-way leaves neither the keyring held nor its app behind.
        if (m_keyringStopped)
            holdKeyring(false);
        m_session.stopApp();
    }

    void signalAnswersTheWriteFirst_data() {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("phone");
        QTest::newRow("SIGINT") << int(SIGINT) << QStringLiteral("13912345681");
        QTest::newRow("SIGTERM") << int(SIGTERM) << QStringLiteral("13912345682");
    }
    void signalAnswersTheWriteFirst() {
        QFETCH(int, number);
        QFETCH(QString, phone);
        QVERIFY(!m_session.sandbox().makeTicket(phone, kPassword).isEmpty());
        // Signed out, from a fresh start.
        if (!m_session.appRunning()) {
            removeTicket();
            QVERIFY2(m_session.restartApp(), qPrintable(m_session.appOutput()));
        }
        QVERIFY2(m_session.waitForMark(QStringLiteral("home_ready")), qPrintable(m_session.appOutput()));
        QVERIFY(m_session.click(points::kAccountTab));
        QVERIFY2(m_session.waitForColor(points::kLoginPageBackground, points::kLoginBackground),
                 "no login screen after a click on the account tab");
        QVERIFY(m_session.click(points::kLoginPhoneField));
        QVERIFY(m_session.type(phone));
        QVERIFY(m_session.click(points::kLoginPasswordField));
        QVERIFY(m_session.type(kPassword));
        // The login screen's removal of the ticket has been answered by now.
        QTRY_VERIFY_WITH_TIMEOUT(m_session.keyringValue(kTicketKey).isEmpty(), kWaitMs);

        QVERIFY(holdKeyring(true));
        // The sandbox keeps the checks of earlier rows.
        const int checksBefore = checks();
        QVERIFY(m_session.click(points::kLoginButton));
        // The ticket's write has left for the keyring before the check that carries it.
        QTRY_VERIFY_WITH_TIMEOUT(checks() > checksBefore && !checkedTicket().isEmpty(), kWaitMs);
        const QString ticket = checkedTicket();

        QVERIFY(m_session.signalApp(number));
        // Taken as a close of the window: the window goes, and the app says that it waits for the
        // keyring.
        const auto waitNotices = [this] { return int(m_session.appOutput().count(kWaiting)); };
        QVERIFY2(
            test::waitUntil(
                [&] { return !m_session.appRunning() || (m_session.windowId() == 0 && waitNotices() == 1); }, kWaitMs),
            qPrintable(QStringLiteral("the window stayed after the signal:\n") + m_session.appOutput()));
        // It does wait: a second signal (Ctrl+C pressed again) is still read by its running event
        // loop, which an app on its way out no longer runs.
        QVERIFY(m_session.signalApp(number));
        QVERIFY2(test::waitUntil([&] { return !m_session.appRunning() || waitNotices() == 2; }, kWaitMs) &&
                     m_session.appRunning(),
                 qPrintable(QStringLiteral("the app ended before the keyring answered:\n") + m_session.appOutput()));

        QVERIFY(holdKeyring(false));
        const std::optional<int> status = m_session.waitForAppExit(kWaitMs);
        QVERIFY2(status.has_value(), qPrintable(m_session.appOutput()));
        QCOMPARE(*status, 0);
        QCOMPARE(m_session.keyringValue(kTicketKey), ticket);
        QVERIFY2(writeAnsweredBeforeLeaving(), "the app left before the keyring answered its write");
    }
};

VEXLO_TEST_MAIN(TestQuitSignalJourney)
#include "tst_quit_signal_journey.moc"
