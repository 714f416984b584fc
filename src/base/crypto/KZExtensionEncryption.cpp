/*
 * Wraps the C password encryption for Qt strings and warms its one-time key setup on a worker
 * thread.
 */
#include "base/crypto/KZExtensionEncryption.h"

#include "base/crypto/LoginPasswordEncryption.h"

#include <QThreadPool>

#include <openssl/crypto.h>

#include <atomic>

namespace vexlo::KZExtension {

std::optional<QString> encryption(const QString& text) {
    // Every accepted character is ASCII, one byte per QChar, so the QChar count is the byte count
    // checked against 117.
    if (text.size() > qsizetype(kMaxPlainBytes))
        return std::nullopt;
    char plain[kMaxPlainBytes + 1];
    qsizetype n = 0;
    for (QChar c : text) {
        // A NUL would end the C text early and encrypt something shorter than asked.
        if (c.unicode() == 0 || c.unicode() >= 128) {
            OPENSSL_cleanse(plain, sizeof plain);
            return std::nullopt;
        }
        plain[n++] = char(c.unicode());
    }
    plain[n] = '\0';
    char out[kEncryptedTextLength + 1];
    const int result = encrypt_login_password(plain, out, sizeof out);
    OPENSSL_cleanse(plain, sizeof plain);
    if (result != 0)
        return std::nullopt;
    return QString::fromLatin1(out, qsizetype(kEncryptedTextLength));
}

void warmEncryption() {
    static std::atomic_bool started{false};
    // Only the first call starts the task. Because build_rsa_public_key uses a static
    // initialisation, an encryption arriving meanwhile waits for it instead of parsing again.
    if (started.exchange(true))
        return;
    QThreadPool::globalInstance()->start([] { build_rsa_public_key(); });
}

} // namespace vexlo::KZExtension
