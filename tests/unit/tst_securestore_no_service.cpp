// The keychain backend where no Secret Service can be asked: no session bus at the address the
// environment names, nobody listening there, or no address at all. QtKeychain and libsecret say so
// in their own words; the store takes each for a missing service at once: the
// key is Unknown after one attempt, never after the pauses of a read tried again.
#include "platform/core/SecureStore.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using vexlo::platform::SecureStore;

namespace {

QStringList g_warnings;
QtMessageHandler g_previous = nullptr;

void keepWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && QByteArray(context.category) == "vexlo.store")
        g_warnings.append(message);
    if (g_previous)
        g_previous(type, context, message);
}

} // namespace

class TestSecureStoreNoService : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        SecureStore::useKeychainBackend();
        // A read tried again would come long after the wait below.
        SecureStore::setRetryPauseMs(120'000);
        g_previous = qInstallMessageHandler(keepWarnings);
    }
    void cleanupTestCase() { qInstallMessageHandler(g_previous); }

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
    void answeredAtOnce() {
        QFETCH(QString, bus);
        QFETCH(QString, said);
        QString address;
        if (bus == u"none") {
            address = QStringLiteral("unix:path=") + m_dir.filePath(QStringLiteral("no-bus"));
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
            address = QStringLiteral("unix:path=") + QString::fromLocal8Bit(path);
        }
        if (address.isEmpty()) {
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
            qunsetenv("DISPLAY");
            qputenv("XDG_RUNTIME_DIR", m_dir.path().toLocal8Bit());
        } else {
            qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
        }

        g_warnings.clear();
        SecureStore::forgetLoaded();
        const QString key = QStringLiteral("probe-") + QString::fromLatin1(QTest::currentDataTag());
        bool loaded = false;
        SecureStore::preload({key}, [&loaded] { loaded = true; });
        QVERIFY(vexlo::test::waitUntil([&loaded] { return loaded; }, 30'000));
        QCOMPARE(SecureStore::state(key), SecureStore::State::Unknown);
        QCOMPARE(g_warnings.size(), 1);
        QVERIFY2(g_warnings.first().contains(QLatin1String("unavailable")), qPrintable(g_warnings.first()));
        QVERIFY2(g_warnings.first().contains(said), qPrintable(g_warnings.first()));
    }
};

VEXLO_TEST_CORE_MAIN(TestSecureStoreNoService)
#include "tst_securestore_no_service.moc"
