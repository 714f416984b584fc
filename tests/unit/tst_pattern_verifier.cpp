/*
 * Checks pattern verifier records: each is a '$'-separated record that matches only the pattern it
 * was made from, and malformed records read back are rejected. Valid records come from
 * makeVerifier, and the rows change one field of such a record at a time. The rows treat the
 * fields as scheme, iteration count, base64 salt and digest, in that order.
 */
#include "support/TestSupport.h"

#include "base/crypto/PatternVerifier.h"

#include <QtTest>

using namespace vexlo;

class TestPatternVerifier : public QObject {
    Q_OBJECT
private slots:
    // Two verifiers of the same pattern differ, so each call picks its own salt, yet both still
    // verify; the pattern text never appears in the record, and a wrong or empty pattern fails.
    void saltedPerVerifier() {
        const QString a = PatternVerifier::makeVerifier(QStringLiteral("0124"));
        const QString b = PatternVerifier::makeVerifier(QStringLiteral("0124"));
        QVERIFY(!a.isEmpty());
        QVERIFY(a != b);
        QVERIFY(!a.contains(QStringLiteral("0124")));
        QVERIFY(PatternVerifier::verify(QStringLiteral("0124"), a));
        QVERIFY(PatternVerifier::verify(QStringLiteral("0124"), b));
        QVERIFY(!PatternVerifier::verify(QStringLiteral("4210"), a));
        QVERIFY(!PatternVerifier::verify(QString(), a));
    }

    // A record read back from the keyring may be anything: it never matches, never crashes, and
    // never sets its own work factor out of bounds.
    void unreadableRecords_data() {
        QTest::addColumn<QString>("record");
        // with() swaps one field of a good record by index, so each row breaks exactly one thing;
        // with(1, "0") keeps scheme, salt and digest as made.
        const QStringList good = PatternVerifier::makeVerifier(QStringLiteral("0124")).split('$');
        auto with = [&](int index, const QString& value) {
            QStringList parts = good;
            parts[index] = value;
            return parts.join('$');
        };
        QTest::newRow("empty") << QString();
        QTest::newRow("the pattern itself") << QStringLiteral("0124");
        QTest::newRow("other scheme") << with(0, QStringLiteral("sha1"));
        QTest::newRow("iterations not a number") << with(1, QStringLiteral("many"));
        QTest::newRow("iterations zero") << with(1, QStringLiteral("0"));
        QTest::newRow("iterations huge") << with(1, QStringLiteral("2000000000"));
        QTest::newRow("salt not base64") << with(2, QStringLiteral("!!!"));
        QTest::newRow("empty salt") << with(2, QString());
        QTest::newRow("short digest") << with(3, QStringLiteral("AAAA"));
        // Appending "$x" gives one field more than a made record has.
        QTest::newRow("extra field") << good.join('$') + QStringLiteral("$x");
    }
    // Only a false answer is checked; a record that crashed verify would end the run instead.
    void unreadableRecords() {
        QFETCH(QString, record);
        QVERIFY(!PatternVerifier::verify(QStringLiteral("0124"), record));
    }
};

VEXLO_TEST_CORE_MAIN(TestPatternVerifier)
#include "tst_pattern_verifier.moc"
