/*
 * Checks DeviceInfo. modelName maps identifier strings to display names, and hasFingerprintSensor
 * tells which identifiers have a sensor. modelIdentifier comes from VEXLO_DEVICE_MODEL, with
 * "x86_64" when unset. deviceIdentifierFrom derives a SHA-256 hex digest from the first usable
 * interface address, or else from the machine id. The real deviceIdentifier must be empty or a
 * stable 64-character digest.
 */
#include "platform/core/DeviceInfo.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QtTest>

using vexlo::platform::DeviceInfo;

namespace {
// QByteArray::toHex gives lower-case hex, 64 characters for SHA-256, the form the identifier rows
// compare against.
QString sha256(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}
} // namespace

class DeviceInfoTest : public QObject {
    Q_OBJECT
private slots:
    void modelName_data() {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("name");
        QTest::newRow("first phone") << "iPhone1,1"
                                     << "iPhone 1G";
        QTest::newRow("iPhone 5 AT&T") << "iPhone5,1"
                                       << "iPhone 5 (model A1428, AT&T/Canada)";
        QTest::newRow("iPhone 5C second id") << "iPhone5,4"
                                             << "iPhone 5C";
        QTest::newRow("iPhone 5S second id") << "iPhone6,2"
                                             << "iPhone 5S";
        // The names follow the table as it stands, so "iPhone8,1" is "iPhone 6S Plus".
        QTest::newRow("8,1 is named 6S Plus") << "iPhone8,1"
                                              << "iPhone 6S Plus";
        QTest::newRow("8,2 is named 6S") << "iPhone8,2"
                                         << "iPhone 6S";
        QTest::newRow("SE") << "iPhone8,4"
                            << "iPhone SE";
        QTest::newRow("iPod 5") << "iPod5,1"
                                << "iPod Touch 5";
        QTest::newRow("iPad") << "iPad1,1"
                              << "iPad";
        // Both desktop identifiers name the simulator.
        QTest::newRow("desktop default is the simulator") << "x86_64"
                                                          << "iPhone Simulator";
        QTest::newRow("i386") << "i386"
                              << "iPhone Simulator";
        // Unknown identifiers come back unchanged, and matching is case-sensitive, so "iphone8,1"
        // is not treated as "iPhone8,1".
        QTest::newRow("later model is its own name") << "iPhone9,1"
                                                     << "iPhone9,1";
        QTest::newRow("no near matches") << "iphone8,1"
                                         << "iphone8,1";
    }
    void modelName() {
        QFETCH(QString, identifier);
        QFETCH(QString, name);
        QCOMPARE(DeviceInfo::modelName(identifier), name);
    }

    void fingerprintSensor_data() {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<bool>("hasSensor");
        QTest::newRow("first phone") << "iPhone1,1" << false;
        QTest::newRow("iPhone 4S") << "iPhone4,1" << false;
        // "iPhone5,4" is the last without a sensor and "iPhone6,1" the first with one; an
        // identifier outside the table counts as having one.
        QTest::newRow("last without: 5C") << "iPhone5,4" << false;
        QTest::newRow("5S has one") << "iPhone6,1" << true;
        QTest::newRow("unknown counts as having one") << "x86_64" << true;
    }
    void fingerprintSensor() {
        QFETCH(QString, identifier);
        QFETCH(bool, hasSensor);
        QCOMPARE(DeviceInfo::hasFingerprintSensor(identifier), hasSensor);
    }

    void modelIdentifierIsASetting() {
        // With the variable unset, the default is "x86_64".
        qunsetenv("VEXLO_DEVICE_MODEL");
        QCOMPARE(DeviceInfo::modelIdentifier(), QStringLiteral("x86_64"));
        qputenv("VEXLO_DEVICE_MODEL", "iPhone8,1");
        QCOMPARE(DeviceInfo::modelIdentifier(), QStringLiteral("iPhone8,1"));
        // Unset again so later tests see the default.
        qunsetenv("VEXLO_DEVICE_MODEL");
    }

    void deviceIdentifier_data() {
        using List = QList<DeviceInfo::Interface>;
        QTest::addColumn<List>("interfaces");
        QTest::addColumn<QByteArray>("machineId");
        QTest::addColumn<QString>("expected");
        const QString ethDigest = sha256("52:54:00:12:34:56");
        // Each Interface pairs an address with a loopback flag. The first row hashes the first
        // non-loopback address and ignores the machine id and later addresses.
        QTest::newRow("first non-loopback address")
            << List{{"00:00:00:00:00:00", true}, {"52:54:00:12:34:56", false}, {"52:54:00:AB:CD:EF", false}}
            << QByteArray("m1") << ethDigest;
        // The address is upper-cased before hashing, so letter case cannot change the digest.
        QTest::newRow("letter case does not change the digest")
            << List{{"52:54:00:ab:cd:ef", false}} << QByteArray() << sha256("52:54:00:AB:CD:EF");
        // Empty and all-zero addresses are skipped even when not marked loopback.
        QTest::newRow("tunnel without hardware skipped")
            << List{{"", false}, {"00:00:00:00:00:00", false}, {"52:54:00:12:34:56", false}} << QByteArray()
            << ethDigest;
        // With no usable address, the machine id is trimmed of its newline, prefixed with
        // "machine-id:" and hashed.
        QTest::newRow("no address: machine id, marked")
            << List{{"00:00:00:00:00:00", true}} << QByteArray("abc123\n") << sha256("machine-id:abc123");
        // With neither source the result is empty rather than invented.
        QTest::newRow("neither: empty, not made up") << List{} << QByteArray() << QString();
    }
    void deviceIdentifier() {
        QFETCH(QList<DeviceInfo::Interface>, interfaces);
        QFETCH(QByteArray, machineId);
        QFETCH(QString, expected);
        QCOMPARE(DeviceInfo::deviceIdentifierFrom(interfaces, machineId), expected);
    }

    void realIdentifierNeverShowsTheAddress() {
        const QString id = DeviceInfo::deviceIdentifier();
        // The real identifier is either empty or a 64-character digest without colons, so no raw
        // hardware address leaks, and it repeats across calls.
        QVERIFY(id.isEmpty() || (id.size() == 64 && !id.contains(QLatin1Char(':'))));
        QCOMPARE(DeviceInfo::deviceIdentifier(), id);
    }
};

VEXLO_TEST_CORE_MAIN(DeviceInfoTest)
#include "tst_deviceinfo.moc"
