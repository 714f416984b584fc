// The keychain backend where no Secret Service can be asked: no session bus at the address the
// environment names, nobody listening there, or no address at all. QtKeychain and libsecret say so
// in their own words; the store takes each for a missing service at once: the
// key is Unknown after one attempt, never after the pauses of a read tried again. A bus that takes
// the connection and then never answers leaves the key Unknown once the time limit has passed.
//
// Each case reads in a process of its own started with that environment, as the app is: GLib keeps
// a failed session bus connection for a while, so a second address in one process may be answered
// with the first one's error.
#include "platform/core/SecureStore.h"
#include "support/FakeFprintd.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using vexlo::platform::SecureStore;

namespace {

const char kChildArgument[] = "--child-read";

QStringList g_warnings;

void keepWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && QByteArray(context.category) == "vexlo.store")
        g_warnings.append(message);
}

// One read with the keychain backend; prints the key's state, then each warning of the store.
// "--child-read KEY [timeout ms]".
int childMain(int argc, char** argv) {
    if (argc < 3 || std::strcmp(argv[1], kChildArgument) != 0)
        return 2;
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(keepWarnings);
    SecureStore::useKeychainBackend();
    // A read tried again would come long after the parent's wait, unless the case asks for a limit.
    SecureStore::setRetryPauseMs(120'000);
    if (argc > 3) {
        SecureStore::setTimeoutMs(QByteArray(argv[3]).toInt());
        SecureStore::setRetryPauseMs(0);
    }
    const QString key = QString::fromLocal8Bit(argv[2]);
    SecureStore::preload({key}, [key] {
        std::printf("%s\n", SecureStore::stateName(SecureStore::state(key)));
        for (const QString& warning : g_warnings)
            std::printf("%s\n", warning.toUtf8().constData());
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    return app.exec();
}

} // namespace

class TestSecureStoreNoService : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // One read in a child process with that environment: its lines (the key's state, then the store's
    // warnings), none when it did not end in time or ended badly. `limit` is the child's time limit.
    static std::optional<QStringList> readInChild(const QProcessEnvironment& env, const QStringList& limit = {}) {
        QProcess child;
        child.setProcessEnvironment(env);
        const QString key = QStringLiteral("probe-") + QString::fromLatin1(QTest::currentDataTag());
        child.start(QCoreApplication::applicationFilePath(),
                    QStringList{QString::fromLatin1(kChildArgument), key} + limit);
        if (!child.waitForFinished(30'000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            qWarning("the child read did not end well: %s", child.readAllStandardError().constData());
            return std::nullopt;
        }
        return QString::fromUtf8(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void answeredAtOnce_data() {
        QTest::addColumn<QString>("bus");  // what DBUS_SESSION_BUS_ADDRESS names
        QTest::addColumn<QString>("said"); // part of what the keychain reports
        QTest::newRow("nothing at the address") << "none"
                                                << "Could not connect: No such file or directory";
        QTest::newRow("nobody listening") << "stale"
                                          << "Could not connect: Connection refused";
        QTest::newRow("no address, no display") << "unset"
                                                << "autolaunch";
    }
    void answeredWhenTheBusNeverAnswers() {
        // A bus daemon that has taken the connection and stopped: the handshake never ends.
        vexlo::test::PrivateBus bus;
        QVERIFY(!bus.address().isEmpty());
        QVERIFY(::kill(pid_t(bus.pid()), SIGSTOP) == 0);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        const std::optional<QStringList> lines = readInChild(env, {QStringLiteral("1000")});
        QVERIFY2(lines, "the read was never answered");
        QCOMPARE(lines->value(0), QString::fromLatin1(SecureStore::stateName(SecureStore::State::Unknown)));
        QVERIFY2(lines->join(u'\n').contains(QLatin1String("timed out")), qPrintable(lines->join(u'\n')));
    }

    void answeredAtOnce() {
        QFETCH(QString, bus);
        QFETCH(QString, said);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (bus == u"none") {
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + m_dir.filePath(QStringLiteral("no-bus")));
        } else if (bus == u"stale") {
            // A socket file nobody listens on, as a bus that died leaves it.
            const QByteArray path = m_dir.filePath(QStringLiteral("stale-bus")).toLocal8Bit();
            sockaddr_un name{};
            name.sun_family = AF_UNIX;
            QVERIFY(size_t(path.size()) < sizeof(name.sun_path));
            std::memcpy(name.sun_path, path.constData(), size_t(path.size()));
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            QVERIFY(fd >= 0);
            const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&name), sizeof(name)) == 0;
            ::close(fd);
            QVERIFY(bound);
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + QString::fromLocal8Bit(path));
        } else {
            env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
            env.remove(QStringLiteral("DISPLAY"));
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        }

        const std::optional<QStringList> found = readInChild(env);
        QVERIFY(found);
        const QStringList& lines = *found;
        QCOMPARE(lines.value(0), QString::fromLatin1(SecureStore::stateName(SecureStore::State::Unknown)));
        QCOMPARE(lines.size(), 2); // the state, then the one warning of one attempt
        QVERIFY2(lines.at(1).contains(QLatin1String("unavailable")), qPrintable(lines.at(1)));
        QVERIFY2(lines.at(1).contains(said), qPrintable(lines.at(1)));
    }
};

VEXLO_TEST_CORE_MAIN_WITH_CHILD(TestSecureStoreNoService, childMain)

#include "tst_securestore_no_service.moc"
