#pragma once

#include <QString>

namespace vexlo {

// The stored form of a gesture pattern: a salted PBKDF2-HMAC-SHA256 digest, never the pattern.
// Text form "pbkdf2-sha256$<iterations>$<salt base64>$<digest base64>", a fresh random salt per
// verifier. A pattern has few possible values, so the work factor is what slows a guesser that got
// hold of a record.
class PatternVerifier {
public:
    static constexpr int kIterations = 60000;
    static constexpr int kSaltBytes = 16;
    static constexpr int kDigestBytes = 32;

    // Empty when the random source or the digest fails.
    static QString makeVerifier(const QString& pattern);
    // Constant-time compare of the digests; false for a verifier that cannot be read.
    static bool verify(const QString& pattern, const QString& verifier);
};

} // namespace vexlo
