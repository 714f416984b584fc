/*
 * Tests login password encryption. KZExtension::encryption and the C entry encrypt_login_password
 * must produce 172 base64url characters. Decoded, they give a 129-byte block: an RSA-1024 PKCS#1
 * ciphertext passed through a stream cipher keyed by settings::kStreamKey, followed by a byte 1.
 * serviceDecrypt reverses these steps with the sandbox private key from the source tree. Other
 * tests cover restoring the public key PEM, refusing any key but RSA-1024, argument checks in the
 * C entries, and the edge cases of base64url_decode and base64url_encode.
 */
#include "base/crypto/KZExtensionEncryption.h"
#include "base/crypto/LoginPasswordEncryption.h"

#include "support/TestSupport.h"

#include <vexlo/Settings.h>

#include <QFile>
#include <QtTest>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <memory>
#include <string>

using namespace vexlo;

namespace {

struct PkeyFree {
    // Lets unique_ptr own an EVP_PKEY and free it with OpenSSL.
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

QByteArray readSourceFile(const char* relative) {
    QFile file(QStringLiteral(VEXLO_SOURCE_DIR "/") + QLatin1String(relative));
    // A missing key file stops the run at once, as no later check could mean anything without it.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", relative);
    return file.readAll();
}

Pkey privateKey() {
    const QByteArray pem = readSourceFile("config/sandbox-keys/rsa_private.pem");
    // The memory BIO reads the PEM bytes and is freed once parsing is done; the key is null if
    // parsing failed.
    BIO* bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    Pkey key(PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr));
    BIO_free_all(bio);
    return key;
}

QByteArray decodeAll(const QString& text) {
    // 256 bytes is more than the 129 that 172 characters decode to; a decode error gives an empty
    // array.
    QByteArray out(256, '\0');
    const long n =
        base64url_decode(text.toLatin1().constData(), reinterpret_cast<unsigned char*>(out.data()), out.size());
    if (n < 0)
        return {};
    out.resize(n);
    return out;
}

// What the service does: drop the trailing 1, undo the stream cipher, RSA-decrypt with its private key.
std::optional<QByteArray> serviceDecrypt(const QString& text) {
    QByteArray block = decodeAll(text);
    // 129 bytes are the 128-byte RSA-1024 ciphertext plus the marker byte 1; any other shape is
    // refused.
    if (block.size() != 129 || block.back() != 1)
        return std::nullopt;
    block.chop(1);
    unsigned char state[128];
    // The same keyed stream applied a second time undoes the first, so the cipher call used for
    // encryption also serves to decrypt.
    stream_key_schedule(state, std::string(settings::kStreamKey).c_str());
    stream_crypt(state, reinterpret_cast<unsigned char*>(block.data()), size_t(block.size()));

    Pkey key = privateKey();
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key.get(), nullptr);
    unsigned char plain[128];
    size_t plainLength = sizeof plain;
    // Each step runs only if the one before succeeded. EVP_PKEY_decrypt lowers plainLength to the
    // real plaintext length.
    const bool ok = ctx && EVP_PKEY_decrypt_init(ctx) > 0 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) > 0 &&
                    EVP_PKEY_decrypt(ctx, plain, &plainLength, reinterpret_cast<const unsigned char*>(block.data()),
                                     size_t(block.size())) > 0;
    EVP_PKEY_CTX_free(ctx);
    if (!ok)
        return std::nullopt;
    return QByteArray(reinterpret_cast<const char*>(plain), qsizetype(plainLength));
}

// Writes the key's public part as PEM, so a generated key can be fed to load_rsa_public_key.
QString publicPem(EVP_PKEY* key) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, key);
    char* data = nullptr;
    // data points into the BIO's memory, so it is copied into the QString before the BIO is freed.
    const long n = BIO_get_mem_data(bio, &data);
    const QString pem = QString::fromLatin1(data, n);
    BIO_free_all(bio);
    return pem;
}

} // namespace

class TestEncryption : public QObject {
    Q_OBJECT
private slots:
    void encryption_data();
    void encryption();
    void twoEncryptionsDiffer();
    void restoredKeyIsTheConfiguredOne();
    void keysOtherThanRsa1024Fail_data();
    void keysOtherThanRsa1024Fail();
    void cEntryRefusesBadArguments();
    void base64urlDecode_data();
    void base64urlDecode();
    void base64urlEncode_data();
    void base64urlEncode();
};

void TestEncryption::encryption_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("encrypts");
    // 117 bytes is the most RSA-1024 with PKCS#1 v1.5 padding takes (128 - 11), so 118 is refused.
    // Text that is not plain ASCII, or that holds a NUL, is refused too, while empty text
    // encrypts.
    QTest::newRow("empty text") << "" << true;
    QTest::newRow("password") << "abc12345" << true;
    QTest::newRow("phone number") << "13800138000" << true;
    QTest::newRow("printable ASCII") << " !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~" << true;
    QTest::newRow("117 bytes") << QString(117, 'a') << true;
    QTest::newRow("118 bytes") << QString(118, 'a') << false;
    QTest::newRow("Chinese character") << "abc密码" << false;
    QTest::newRow("Latin-1 letter") << "caf\u00e9" << false;
    QTest::newRow("NUL inside") << QString("ab") + QChar(0) + "cd" << false;
}

void TestEncryption::encryption() {
    QFETCH(QString, text);
    QFETCH(bool, encrypts);
    const std::optional<QString> out = KZExtension::encryption(text);
    QCOMPARE(out.has_value(), encrypts);
    if (!encrypts)
        return;
    // 129 bytes are exactly 43 groups of three, giving 172 characters with no '=' padding.
    QCOMPARE(out->size(), 172);
    static const QRegularExpression alphabet(QRegularExpression::anchoredPattern("[A-Za-z0-9_-]{172}"));
    QVERIFY2(alphabet.match(*out).hasMatch(), qPrintable(*out));
    const QByteArray block = decodeAll(*out);
    QCOMPARE(block.size(), 129);
    QCOMPARE(int(block.back()), 1);
    const auto plain = serviceDecrypt(*out);
    QVERIFY(plain.has_value());
    // The decrypted bytes must equal the Latin-1 bytes of the input.
    QCOMPARE(*plain, text.toLatin1());
}

void TestEncryption::twoEncryptionsDiffer() {
    const auto first = KZExtension::encryption("secret99");
    const auto second = KZExtension::encryption("secret99");
    QVERIFY(first && second);
    // PKCS#1 v1.5 padding is random, so the same password gives different texts that both decrypt
    // to it.
    QVERIFY(*first != *second);
    QCOMPARE(serviceDecrypt(*first).value_or(QByteArray()), "secret99");
    QCOMPARE(serviceDecrypt(*second).value_or(QByteArray()), "secret99");
}

void TestEncryption::restoredKeyIsTheConfiguredOne() {
    // The scrambled key is 416 bytes, and restoring it into a 400-byte buffer must give exactly
    // the bytes of rsa_public.pem.
    QCOMPARE(settings::kRsaPublicKeyScrambled.size(), size_t(416));
    char pem[400];
    const long n = restore_rsa_public_key_pem(pem, sizeof pem);
    QVERIFY(n > 0);
    QCOMPARE(QByteArray(pem, n), readSourceFile("config/sandbox-keys/rsa_public.pem"));
    Pkey key(load_rsa_public_key(pem));
    QVERIFY(key);
    QCOMPARE(EVP_PKEY_get_bits(key.get()), 1024);
    // A buffer that cannot hold it is refused, not overrun.
    char small[64];
    // A 64-byte buffer is too small, and the call returns -1.
    QCOMPARE(restore_rsa_public_key_pem(small, sizeof small), -1L);
}

void TestEncryption::keysOtherThanRsa1024Fail_data() {
    QTest::addColumn<QString>("algorithm");
    QTest::addColumn<int>("bits");
    QTest::newRow("RSA 2048") << "RSA" << 2048;
    QTest::newRow("RSA 512") << "RSA" << 512;
    QTest::newRow("EC P-256") << "EC" << 256;
}

void TestEncryption::keysOtherThanRsa1024Fail() {
    QFETCH(QString, algorithm);
    QFETCH(int, bits);
    // EVP_RSA_gen and EVP_EC_gen create throwaway keys of the requested kind.
    Pkey generated(algorithm == "RSA" ? EVP_RSA_gen(unsigned(bits)) : EVP_EC_gen("P-256"));
    QVERIFY(generated);
    const QByteArray pem = publicPem(generated.get()).toLatin1();
    Pkey loaded(load_rsa_public_key(pem.constData()));
    // An EC key is refused both by the loader and by rsa_stream_encrypt when handed the key
    // directly.
    if (algorithm != "RSA") {
        QVERIFY(!loaded);
        QCOMPARE(rsa_stream_encrypt(reinterpret_cast<const unsigned char*>("x"), 1, generated.get(),
                                    std::make_unique<unsigned char[]>(512).get()),
                 -1);
        return;
    }
    QVERIFY(loaded);
    unsigned char out[128 + 16];
    // Filling with 0xAB lets the loop below prove a refused call wrote nothing, including 16 bytes
    // beyond the 128-byte block.
    std::memset(out, 0xAB, sizeof out);
    // An RSA key of any size but 1024 bits loads, yet encryption with it returns -1.
    QCOMPARE(rsa_stream_encrypt(reinterpret_cast<const unsigned char*>("password1"), 9, loaded.get(), out), -1);
    for (unsigned char byte : out)
        QCOMPARE(int(byte), 0xAB);
}

void TestEncryption::cEntryRefusesBadArguments() {
    char out[200];
    // The 'Z' fill shows the refused calls leave the output untouched.
    std::memset(out, 'Z', sizeof out);
    QCOMPARE(encrypt_login_password(nullptr, out, sizeof out), -1);
    // 172 characters need 173 bytes with the terminating NUL, so 172 is refused.
    QCOMPARE(encrypt_login_password("abc", out, 172), -1); // no room for the NUL
    QCOMPARE(encrypt_login_password(std::string(118, 'a').c_str(), out, sizeof out), -1);
    QCOMPARE(out[0], 'Z');
    // Well-formed armour around an invalid body still loads no key.
    QCOMPARE(load_rsa_public_key("-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n"), nullptr);
    QCOMPARE(load_rsa_public_key(""), nullptr);
    // 173 bytes is exactly enough: the call returns 0 and writes a 172-character NUL-terminated
    // string.
    QCOMPARE(encrypt_login_password("abc", out, 173), 0);
    QCOMPARE(std::strlen(out), size_t(172));
}

void TestEncryption::base64urlDecode_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("bytes");
    // From the rows: '-' and '_' take the place of '+' and '/', which are refused like blanks and
    // high bytes. Padding is optional, and the first '=' ends the text, so "AQ==AQID" gives one
    // byte. A single leftover character, as in "AQIDB", carries only 6 bits and is refused, as is
    // padding in the wrong place.
    QTest::newRow("empty") << QByteArray("") << 8 << 0 << QByteArray();
    QTest::newRow("one group") << QByteArray("AQID") << 8 << 3 << QByteArray("\x01\x02\x03");
    QTest::newRow("url alphabet") << QByteArray("-_-_") << 8 << 3 << QByteArray("\xfb\xff\xbf");
    QTest::newRow("padded two") << QByteArray("AQ==") << 8 << 1 << QByteArray("\x01");
    QTest::newRow("padded three") << QByteArray("AQI=") << 8 << 2 << QByteArray("\x01\x02");
    QTest::newRow("unpadded tail of two") << QByteArray("AQIDBA") << 8 << 4 << QByteArray("\x01\x02\x03\x04");
    QTest::newRow("unpadded tail of three") << QByteArray("AQIDBAU") << 8 << 5 << QByteArray("\x01\x02\x03\x04\x05");
    QTest::newRow("padding ends the text") << QByteArray("AQ==AQID") << 8 << 1 << QByteArray("\x01");
    QTest::newRow("lone last character") << QByteArray("AQIDB") << 8 << -1 << QByteArray();
    QTest::newRow("padding too early") << QByteArray("A===") << 8 << -1 << QByteArray();
    QTest::newRow("only padding") << QByteArray("====") << 8 << -1 << QByteArray();
    QTest::newRow("plain base64 plus") << QByteArray("AQ+D") << 8 << -1 << QByteArray();
    QTest::newRow("plain base64 slash") << QByteArray("AQ/D") << 8 << -1 << QByteArray();
    QTest::newRow("blank") << QByteArray("AQ D") << 8 << -1 << QByteArray();
    QTest::newRow("high byte") << QByteArray("AQ\xff"
                                             "D")
                               << 8 << -1 << QByteArray();
    // 8 characters decode to 6 bytes, so capacity 6 fits exactly; capacity 5 returns -1 rather
    // than a partial result.
    QTest::newRow("output exactly full") << QByteArray("AQIDBAUG") << 6 << 6 << QByteArray("\x01\x02\x03\x04\x05\x06");
    QTest::newRow("output too small") << QByteArray("AQIDBAUG") << 5 << -1 << QByteArray();
    QTest::newRow("no output at all") << QByteArray("AQ") << 0 << -1 << QByteArray();
}

void TestEncryption::base64urlDecode() {
    QFETCH(QByteArray, text);
    QFETCH(int, capacity);
    QFETCH(int, result);
    QFETCH(QByteArray, bytes);
    // Heap buffers of the exact sizes, so the sanitizer build sees any read or write beyond them.
    const auto input = std::make_unique<char[]>(size_t(text.size()) + 1);
    std::memcpy(input.get(), text.constData(), size_t(text.size()) + 1);
    // At least one byte is allocated so the pointer is valid even for capacity 0, which is still
    // passed as 0.
    const auto out = std::make_unique<unsigned char[]>(size_t(std::max(capacity, 1)));
    const long n = base64url_decode(input.get(), out.get(), size_t(capacity));
    QCOMPARE(n, long(result));
    if (n >= 0)
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(out.get()), n), bytes);
}

void TestEncryption::base64urlEncode_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("text");
    // The encoder pads to whole groups of four and adds a NUL, so n bytes need 4 * ceil(n / 3) +
    // 1. Three bytes therefore need 5, and capacity 4 is refused.
    QTest::newRow("nothing") << QByteArray() << 4 << 0 << QByteArray("");
    QTest::newRow("one byte padded") << QByteArray("\x01") << 8 << 4 << QByteArray("AQ==");
    QTest::newRow("two bytes padded") << QByteArray("\x01\x02") << 8 << 4 << QByteArray("AQI=");
    QTest::newRow("url alphabet") << QByteArray("\xfb\xff\xbf") << 8 << 4 << QByteArray("-_-_");
    QTest::newRow("no room for the NUL") << QByteArray("\x01\x02\x03") << 4 << -1 << QByteArray("");
}

void TestEncryption::base64urlEncode() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, capacity);
    QFETCH(int, result);
    QFETCH(QByteArray, text);
    // make_unique<char[]> zero-fills the buffer, so a refused call that wrote nothing reads back
    // as an empty string.
    const auto out = std::make_unique<char[]>(size_t(capacity));
    const long n = base64url_encode(reinterpret_cast<const unsigned char*>(bytes.constData()), long(bytes.size()),
                                    out.get(), size_t(capacity));
    QCOMPARE(n, long(result));
    QCOMPARE(QByteArray(out.get()), text);
}

VEXLO_TEST_CORE_MAIN(TestEncryption)
#include "tst_encryption.moc"
