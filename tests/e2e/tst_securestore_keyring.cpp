/*
 * Checks that the keyring-backed SecureStore really persists: the test executable re-runs itself
 * as a child process with a --child-* argument, so one process writes, removes or logs out while
 * another reads, and neither can lean on the other's in-memory cache. Each child runs one
 * operation and prints a status line followed by a value, which runChild splits apart for
 * comparison. Helpers in the parent turn the store's asynchronous callbacks into blocking calls
 * with a 60-second limit. Tests that need a live Secret Service skip unless VEXLO_IN_KEYRING is
 * set. The no-bus test runs without that variable and checks that a missing store reports
 * "unavailable" or "unknown" and leaves the secret in no file.
 */
#include "support/TestSupport.h"

#include "base/session/UserInfoModel.h"
#include "platform/core/SecureStore.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <cstdio>
#include <functional>
#include <optional>

using vexlo::UserInfoModel;
using vexlo::platform::SecureStore;

namespace {

using State = SecureStore::State;

// The child side: one store operation in a fresh process, its outcome on stdout.
//   --child-read KEY | --child-write KEY VALUE | --child-remove KEY | --child-ppu | --child-logout
// A read prints the key's state as loaded ("known", "not found", "unknown") and its value; a write or
// removal prints the keyring's answer ("ok", "unavailable", ...).
int childMain(int argc, char** argv) {
    // The completion callbacks run from this event loop; print ends it with exit code 0 once the
    // outcome is on stdout.
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString mode = args.value(0);
    auto print = [](const char* status, const QString& value) {
        // The value comes after the first newline with no trailing newline, so runChild gets it
        // back byte for byte, even when it holds newlines itself.
        std::printf("%s\n%s", status, value.toUtf8().constData());
        QCoreApplication::exit(0);
    };
    auto printResult = [print](const SecureStore::Result& r) { print(SecureStore::statusName(r.status), {}); };
    if (mode == QLatin1String("--child-read")) {
        const QString key = args.value(1);
        SecureStore::preload(
            {key}, [print, key] { print(SecureStore::stateName(SecureStore::state(key)), SecureStore::value(key)); });
    } else if (mode == QLatin1String("--child-write")) {
        SecureStore::write(args.value(1), args.value(2), printResult);
    } else if (mode == QLatin1String("--child-remove")) {
        SecureStore::remove(args.value(1), printResult);
    } else if (mode == QLatin1String("--child-ppu")) {
        UserInfoModel::loadSession([print] {
            print(SecureStore::stateName(SecureStore::state(QString::fromLatin1(UserInfoModel::kPPUKey))),
                  UserInfoModel::defaultUser()->userPPU());
        });
    } else if (mode == QLatin1String("--child-logout")) {
        UserInfoModel::clearUserLoginInfoPPUAndCookie([print](bool ok) { print(ok ? "ok" : "failed", {}); });
    } else {
        // An unknown mode exits with 64; runChild treats any nonzero exit as a failure.
        return 64;
    }
    return app.exec();
}

struct ChildOutcome {
    QString status;
    QString value;
};

// The child is this same executable, started with the given arguments and environment. For output
// "known\nabc" the status is "known" and the value is "abc". If there is no newline, indexOf gives
// -1, and left(-1) and mid(0) both return the whole output. A timeout, crash or nonzero exit gives
// a status starting "child failed: " plus the child's stderr, so a failing QCOMPARE shows the
// reason.
ChildOutcome runChild(const QStringList& args,
                      const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), args);
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return {QStringLiteral("child failed: ") + QString::fromUtf8(child.readAllStandardError()), {}};
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    const qsizetype nl = out.indexOf(QLatin1Char('\n'));
    return {out.left(nl), out.mid(nl + 1)};
}

bool inKeyring() {
    return qEnvironmentVariableIsSet("VEXLO_IN_KEYRING");
}

#define REQUIRE_KEYRING()                                                                                              \
    do {                                                                                                               \
        if (!inKeyring())                                                                                              \
            QSKIP("needs the Secret Service: run under scripts/with-keyring");                                         \
    } while (false)

// Id128 gives 32 hex digits without braces, for example "test-roundtrip-" followed by them, so
// keys left behind by an earlier run never collide with this run's.
QString uniqueKey(const char* what) {
    return QStringLiteral("test-%1-%2").arg(QLatin1String(what), QUuid::createUuid().toString(QUuid::Id128));
}

// The keyring's answer to a write or removal made in this process.
SecureStore::Result waitFor(const std::function<void(SecureStore::Completion)>& op) {
    // The completion may fire synchronously inside op. The answer is therefore checked before
    // exec, because a quit() sent before exec() does not stop the loop. After 60 seconds with no
    // answer, the result is Failed with "no answer".
    std::optional<SecureStore::Result> answer;
    QEventLoop loop;
    op([&](const SecureStore::Result& r) {
        answer = r;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    if (!answer)
        loop.exec();
    return answer.value_or(SecureStore::Result{SecureStore::Status::Failed, {}, QStringLiteral("no answer")});
}

SecureStore::Result writeNow(const QString& key, const QString& value) {
    return waitFor([&](SecureStore::Completion done) { SecureStore::write(key, value, std::move(done)); });
}

SecureStore::Result removeNow(const QString& key) {
    return waitFor([&](SecureStore::Completion done) { SecureStore::remove(key, std::move(done)); });
}

// Loads the key afresh, as a new run would.
State loadNow(const QString& key) {
    // forgetLoaded drops the cached states, so preload has to ask the keyring again instead of
    // returning what this process wrote or removed itself.
    SecureStore::forgetLoaded();
    QEventLoop loop;
    SecureStore::preload({key}, [&] { loop.quit(); });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    return SecureStore::state(key);
}

} // namespace

class TestSecureStoreKeyring : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { SecureStore::useKeychainBackend(); }

    // The rows push punctuation, non-ASCII text and a value over 4096 characters through the
    // child's printf and fromUtf8 path.
    void valueIsReadBackByANewProcess_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("ticket-like text") << QStringLiteral("PPU.a1b2c3+/=.%1").arg(QUuid::createUuid().toString());
        QTest::newRow("chinese text") << QStringLiteral("手势密码-%1").arg(QUuid::createUuid().toString());
        QTest::newRow("long text") << QString(4096, QLatin1Char('k')) + QUuid::createUuid().toString();
    }
    void valueIsReadBackByANewProcess() {
        REQUIRE_KEYRING();
        QFETCH(QString, value);
        const QString key = uniqueKey("roundtrip");
        const auto written = writeNow(key, value);
        QVERIFY2(written.ok(), qPrintable(written.error));

        // A separate process can only see the value through the keyring, not through this
        // process's cache.
        ChildOutcome child = runChild({QStringLiteral("--child-read"), key});
        QCOMPARE(child.status, QStringLiteral("known"));
        QCOMPARE(child.value, value);

        // Removal is seen the same way; removing what is gone does nothing and succeeds.
        QVERIFY(removeNow(key).ok());
        // The second removal targets a key that is already gone and must still report success.
        QVERIFY(removeNow(key).ok());
        child = runChild({QStringLiteral("--child-read"), key});
        QCOMPARE(child.status, QStringLiteral("not found"));
        QVERIFY(child.value.isEmpty());
    }

    void valueWrittenByAnotherProcessIsRead() {
        REQUIRE_KEYRING();
        const QString key = uniqueKey("from-child");
        const QString value = QUuid::createUuid().toString();
        QCOMPARE(runChild({QStringLiteral("--child-write"), key, value}).status, QStringLiteral("ok"));
        QCOMPARE(loadNow(key), State::Known);
        QCOMPARE(SecureStore::value(key), value);
        QVERIFY(removeNow(key).ok());
    }

    // No session bus: every operation fails honestly, and the secret lands in no file.
    void noSecretServiceFailsAndWritesNothing() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The bus address points at a socket path inside the empty temporary directory, so no
        // session bus can be reached. The display variables are removed as well.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + home.path() + "/no-bus");
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("GNOME_KEYRING_CONTROL"));
        // Home and every XDG or temp directory are redirected into the temporary directory, so any
        // file the child writes as a fallback lands where the scan below looks.
        for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR",
                                "TMPDIR", "XDG_STATE_HOME"}) {
            QDir(home.path()).mkpath(QString::fromLatin1(var));
            env.insert(QString::fromLatin1(var), home.path() + QLatin1Char('/') + QString::fromLatin1(var));
        }
        const QString key = uniqueKey("nobus");
        const QString value = QStringLiteral("secret-") + QUuid::createUuid().toString(QUuid::Id128);

        const ChildOutcome write = runChild({QStringLiteral("--child-write"), key, value}, env);
        QCOMPARE(write.status, QStringLiteral("unavailable"));
        const ChildOutcome read = runChild({QStringLiteral("--child-read"), key}, env);
        QCOMPARE(read.status, QStringLiteral("unknown")); // not "not found": the store is missing
        const ChildOutcome ppu = runChild({QStringLiteral("--child-ppu")}, env);
        QCOMPARE(ppu.status, QStringLiteral("unknown"));
        QCOMPARE(ppu.value, QString());

        // Every file, including hidden and system files, is searched recursively for the secret's
        // UTF-8 bytes. Files that cannot be opened are skipped.
        QDirIterator it(home.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly))
                QVERIFY2(!file.readAll().contains(value.toUtf8()), qPrintable(file.fileName()));
        }
        // When a real keyring is reachable from the parent, it confirms that the child's failed
        // write never reached it.
        if (inKeyring())
            QCOMPARE(loadNow(key), State::NotFound);
    }

    void ticketSurvivesARestart() {
        REQUIRE_KEYRING();
        UserInfoModel* user = UserInfoModel::defaultUser();
        const QString ticket = QStringLiteral("PPU-") + QUuid::createUuid().toString(QUuid::Id128);
        bool stored = false;
        bool answered = false;
        user->setUserPPU(ticket, [&](bool ok) {
            stored = ok;
            answered = true;
        });
        QCOMPARE(user->userPPU(), ticket); // at once, before the keyring answers
        // QTRY keeps processing events while it polls, which lets the keyring's answer arrive
        // within the 60 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(answered, 60000);
        QVERIFY(stored);
        ChildOutcome child = runChild({QStringLiteral("--child-ppu")});
        QCOMPARE(child.status, QStringLiteral("known"));
        QCOMPARE(child.value, ticket);

        // Log-out in another run removes it for the next run as well.
        QCOMPARE(runChild({QStringLiteral("--child-logout")}).status, QStringLiteral("ok"));
        // The parent reloads after the child's log-out and must find the key gone. It also
        // requires the parent's model to report no ticket afterwards.
        QCOMPARE(loadNow(QString::fromLatin1(UserInfoModel::kPPUKey)), State::NotFound);
        QVERIFY(user->userPPU().isEmpty());
        child = runChild({QStringLiteral("--child-ppu")});
        QCOMPARE(child.status, QStringLiteral("not found"));
        QCOMPARE(child.value, QString());
    }
};

// Children started by runChild are this binary with a --child-* argument, which childMain handles.
VEXLO_TEST_CORE_MAIN_WITH_CHILD(TestSecureStoreKeyring, childMain)

#include "tst_securestore_keyring.moc"
