// The sandbox account service reads what the client encrypts: same key, same stream key, same layout.
#include "base/crypto/KZExtensionEncryption.h"

#include "support/SandboxProcess.h"
#include "support/TestSupport.h"

#include <QtTest>

using vexlo::test::SandboxProcess;

class TestEncryptionSandbox : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void serviceDecryptsClientText_data();
    void serviceDecryptsClientText();
    void serviceRefusesAlteredText();

private:
    SandboxProcess m_sandbox;
};

void TestEncryptionSandbox::initTestCase() {
    QVERIFY(m_sandbox.start());
}

void TestEncryptionSandbox::serviceDecryptsClientText_data() {
    QTest::addColumn<QString>("plain");
    QTest::newRow("empty text") << "";
    QTest::newRow("password") << "abc12345";
    QTest::newRow("phone number") << "13800138000";
    QTest::newRow("117 bytes") << QString(117, 'x');
    QTest::newRow("punctuation") << "p@ss w0rd!&=+%";
}

// The client encrypts with KZExtension::encryption and the sandbox decrypts; every row, the empty
// text included, must come back unchanged with ok set.
void TestEncryptionSandbox::serviceDecryptsClientText() {
    QFETCH(QString, plain);
    const std::optional<QString> cipher = vexlo::KZExtension::encryption(plain);
    QVERIFY(cipher);
    bool ok = false;
    QCOMPARE(m_sandbox.decrypt(*cipher, &ok), plain);
    QVERIFY(ok);
}

// The size check pins the cipher length so index 40 is inside it; the swap between A and B always
// changes that character. The service must then refuse the text or produce something else.
void TestEncryptionSandbox::serviceRefusesAlteredText() {
    QString cipher = vexlo::KZExtension::encryption("abc12345").value_or(QString());
    QCOMPARE(cipher.size(), 172);
    // A changed character inside the RSA block breaks the padding check.
    cipher[40] = cipher[40] == 'A' ? 'B' : 'A';
    bool ok = true;
    const QString plain = m_sandbox.decrypt(cipher, &ok);
    QVERIFY(!ok || plain != "abc12345");
}

VEXLO_TEST_CORE_MAIN(TestEncryptionSandbox)
#include "tst_encryption_sandbox.moc"
