/*
 * Makes and checks stored gesture-pattern records. makeVerifier draws a 16-byte random salt,
 * derives 32 bytes with PBKDF2-HMAC-SHA256 over the UTF-8 pattern at 60000 rounds, and joins
 * scheme, count, salt and digest with '$'. verify splits a record, bounds and decodes its parts,
 * derives again with the record's own count and salt, and compares the results.
 */
#include "base/crypto/PatternVerifier.h"

#include <QByteArray>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace vexlo {

namespace {

const QString kScheme = QStringLiteral("pbkdf2-sha256");
// A record read back from the keyring is not trusted to set an absurd work factor.
constexpr int kMaxIterations = 10'000'000;

// An empty result marks a failed derivation; both callers test for it.
QByteArray derive(const QString& pattern, const QByteArray& salt, int iterations) {
    const QByteArray secret = pattern.toUtf8();
    QByteArray out(PatternVerifier::kDigestBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(secret.constData(), int(secret.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()), iterations,
                          EVP_sha256(), int(out.size()), reinterpret_cast<unsigned char*>(out.data())) != 1)
        return {};
    return out;
}

} // namespace

QString PatternVerifier::makeVerifier(const QString& pattern) {
    QByteArray salt(kSaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), int(salt.size())) != 1)
        return {};
    const QByteArray digest = derive(pattern, salt, kIterations);
    if (digest.isEmpty())
        return {};
    return QStringList{kScheme, QString::number(kIterations), QString::fromLatin1(salt.toBase64()),
                       QString::fromLatin1(digest.toBase64())}
        .join(QLatin1Char('$'));
}

bool PatternVerifier::verify(const QString& pattern, const QString& verifier) {
    const QStringList parts = verifier.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts.at(0) != kScheme)
        return false;
    bool ok = false;
    // The record's own count is used, so records made with another count still verify. Zero,
    // negatives, non-numbers and counts above ten million are refused.
    const int iterations = parts.at(1).toInt(&ok);
    if (!ok || iterations < 1 || iterations > kMaxIterations)
        return false;
    // Standard base64 never contains '$', so a well-formed record splits into exactly four parts.
    // Strict decoding refuses stray characters instead of skipping them.
    const auto salt = QByteArray::fromBase64Encoding(parts.at(2).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto expected =
        QByteArray::fromBase64Encoding(parts.at(3).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !expected || salt.decoded.isEmpty() || expected.decoded.size() != kDigestBytes)
        return false;
    const QByteArray digest = derive(pattern, salt.decoded, iterations);
    if (digest.size() != kDigestBytes)
        return false;
    return CRYPTO_memcmp(digest.constData(), expected.decoded.constData(), kDigestBytes) == 0;
}

} // namespace vexlo
