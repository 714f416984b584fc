/*
 * Tests Defaults, a settings store kept in an INI file. The file is checked through onDisk and
 * onDiskContains, which read it with a separate QSettings as another process would. Registered
 * defaults answer reads but are never written, setters write through at once, sync() picks up
 * changes made elsewhere, flags are "YES"/"NO" texts, and mistyped values fall back. Each test
 * removes the keys it sets, so later tests start from an absent value.
 */
#include "support/TestSupport.h"

#include "platform/core/Defaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QTest>
#include <QThread>

using vexlo::platform::Defaults;

namespace {

// What another process (or the next run) would find in the file.
QVariant onDisk(const QString& key) {
    // A new QSettings on each call reads the file itself, so any cache inside Defaults cannot hide
    // a missing write.
    QSettings fresh(Defaults::fileName(), QSettings::IniFormat);
    return fresh.value(key);
}

bool onDiskContains(const QString& key) {
    QSettings fresh(Defaults::fileName(), QSettings::IniFormat);
    return fresh.contains(key);
}

} // namespace

class TestDefaults : public QObject {
    Q_OBJECT
private slots:
    void fileLivesInTheUserConfigFolder() {
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        QVERIFY(!config.isEmpty());
        // The test needs XDG_CONFIG_HOME set, and the file must sit in its vexlo folder.
        QVERIFY2(Defaults::fileName().startsWith(config + QStringLiteral("/vexlo/")), qPrintable(Defaults::fileName()));
    }

    void registeredDefaultsAreNeverPersisted() {
        Defaults::registerDefaults({{QStringLiteral("UserAgent"), QStringLiteral("Mozilla/5.0;vexlo_app")},
                                    {QStringLiteral("gesTureSwitch"), true}});
        // Writing an unrelated key makes the file exist, so the absence checks below inspect a
        // real file.
        Defaults::setString(QStringLiteral("other"), QStringLiteral("x")); // forces a write of the file
        QCOMPARE(Defaults::string(QStringLiteral("UserAgent")), QStringLiteral("Mozilla/5.0;vexlo_app"));
        QVERIFY(Defaults::boolValue(QStringLiteral("gesTureSwitch")));
        // contains() reports stored values only, never registered ones.
        QVERIFY(!Defaults::contains(QStringLiteral("UserAgent")));
        QVERIFY(!onDiskContains(QStringLiteral("UserAgent")));
        QVERIFY(!onDiskContains(QStringLiteral("gesTureSwitch")));

        // A stored value wins over the registered one; removing it brings the registered one back.
        Defaults::setBool(QStringLiteral("gesTureSwitch"), false);
        // The fallback of true makes a false answer prove the stored value was read.
        QVERIFY(!Defaults::boolValue(QStringLiteral("gesTureSwitch"), true));
        Defaults::remove(QStringLiteral("gesTureSwitch"));
        QVERIFY(!onDiskContains(QStringLiteral("gesTureSwitch")));
        QVERIFY(Defaults::boolValue(QStringLiteral("gesTureSwitch")));
    }

    void writesReachTheFileAtOnce_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expectedText");
        // expectedText is the raw text QSettings reads back; 10000000001.0 must appear as
        // "10000000001", with no decimals or exponent.
        QTest::newRow("phone number") << "username" << QVariant(QStringLiteral("13800138000")) << "13800138000";
        QTest::newRow("chinese text") << "note" << QVariant(QStringLiteral("理财 帐户")) << "理财 帐户";
        QTest::newRow("empty text") << "blank" << QVariant(QString()) << "";
        QTest::newRow("boolean") << "fingerPrintKey" << QVariant(true) << "true";
        QTest::newRow("number zero") << "WebKitCacheModelPreferenceKey" << QVariant(0) << "0";
        QTest::newRow("big number") << "bigNumber" << QVariant(10000000001.0) << "10000000001";
    }
    void writesReachTheFileAtOnce() {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(QString, expectedText);
        // The setter is chosen by the variant's type, so the Int row for zero also goes through
        // setNumber.
        if (value.typeId() == QMetaType::Bool)
            Defaults::setBool(key, value.toBool());
        else if (value.typeId() == QMetaType::QString)
            Defaults::setString(key, value.toString());
        else
            Defaults::setNumber(key, value.toDouble());
        QVERIFY(onDiskContains(key));
        QCOMPARE(onDisk(key).toString(), expectedText);
        bool ok = false;
        // Only the numeric rows read back as numbers, and ok must then be set to true.
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int) {
            QCOMPARE(Defaults::number(key, -1, &ok), value.toDouble());
            QVERIFY(ok);
        }
        Defaults::remove(key);
        QVERIFY(!onDiskContains(key));
        QVERIFY(!Defaults::value(key).isValid());
    }

    void valuesWrittenByAnotherProcessAreSeenAfterSync() {
        {
            // The scope ends the other QSettings, writing the file before Defaults::sync() runs.
            QSettings other(Defaults::fileName(), QSettings::IniFormat);
            other.setValue(QStringLiteral("isNewVersion"), QStringLiteral("YES"));
        }
        Defaults::sync();
        QVERIFY(Defaults::isYes(QStringLiteral("isNewVersion")));
        Defaults::remove(QStringLiteral("isNewVersion"));
    }

    void flagsAreYesAndNoTexts_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("isYes");
        QTest::newRow("YES") << "YES" << true;
        QTest::newRow("NO") << "NO" << false;
        // Only the exact text "YES" counts as set; case matters.
        QTest::newRow("lower-case yes is not set") << "yes" << false;
        QTest::newRow("empty is not set") << "" << false;
        // A null string marks the missing row: the key is removed rather than stored empty, so
        // string() is null and contains() false.
        QTest::newRow("missing is not set") << QString() << false;
    }
    void flagsAreYesAndNoTexts() {
        QFETCH(QString, stored);
        QFETCH(bool, isYes);
        const QString key = QStringLiteral("isModifyGesPassword");
        if (stored.isNull())
            Defaults::remove(key);
        else
            Defaults::setString(key, stored);
        QCOMPARE(Defaults::isYes(key), isYes);
        QCOMPARE(Defaults::string(key), stored.isNull() ? QString() : stored);
        QCOMPARE(Defaults::contains(key), !stored.isNull());
    }

    void setFlagWritesTheTexts() {
        const QString key = QStringLiteral("systemGesKey");
        Defaults::setFlag(key, true);
        QCOMPARE(onDisk(key).toString(), QStringLiteral("YES"));
        Defaults::setFlag(key, false);
        QCOMPARE(onDisk(key).toString(), QStringLiteral("NO"));
        QVERIFY(!Defaults::isYes(key));
    }

    // A value of the wrong kind counts as absent, never as zero or false by accident.
    void unreadableValuesFallBack_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("boolResult");
        QTest::addColumn<bool>("numberOk");
        // From the rows: "1" is true and a number, "0" is false and a number, and "false" is false
        // but not a number. "abc" and "nan" are neither, so the bool read returns its fallback of
        // true.
        QTest::newRow("text") << "abc" << true << false;
        QTest::newRow("one") << "1" << true << true;
        QTest::newRow("zero") << "0" << false << true;
        QTest::newRow("false") << "false" << false << false;
        QTest::newRow("nan") << "nan" << true << false;
    }
    void unreadableValuesFallBack() {
        QFETCH(QString, stored);
        QFETCH(bool, boolResult);
        QFETCH(bool, numberOk);
        const QString key = QStringLiteral("gesTureSwitch");
        Defaults::setString(key, stored);
        QCOMPARE(Defaults::boolValue(key, true), boolResult);
        // ok starts as the opposite of the expected value, so the comparison proves number() set
        // it.
        bool ok = !numberOk;
        const double n = Defaults::number(key, 7, &ok);
        QCOMPARE(ok, numberOk);
        if (!numberOk)
            QCOMPARE(n, 7.0);
        Defaults::remove(key);
    }

    // The fingerprint prompt answers on another thread and writes its flags there.
    void writesFromAnotherThread() {
        // The worker writes the flag 50 times, alternating; its last write, at i = 49, is false,
        // so the file must end with "NO". Meanwhile the main thread's last write leaves "49".
        QThread* thread = QThread::create([] {
            for (int i = 0; i < 50; ++i)
                Defaults::setFlag(QStringLiteral("fingerPrintKey"), i % 2 == 0);
        });
        thread->start();
        for (int i = 0; i < 50; ++i)
            Defaults::setString(QStringLiteral("username"), QString::number(i));
        // The 30-second limit turns a deadlock into a failure instead of a hang.
        QVERIFY(thread->wait(30000));
        delete thread;
        QCOMPARE(onDisk(QStringLiteral("fingerPrintKey")).toString(), QStringLiteral("NO"));
        QCOMPARE(onDisk(QStringLiteral("username")).toString(), QStringLiteral("49"));
    }
};

VEXLO_TEST_CORE_MAIN(TestDefaults)
#include "tst_defaults.moc"
