/*
 * Turns a short ASCII text into the account service's 172-character password form and restores the
 * public key it needs. encrypt_login_password gets the key from build_rsa_public_key, which
 * restores the PEM from the build settings once, parses it and keeps it. rsa_stream_encrypt pads
 * and encrypts the text into one 128-byte block and XORs the stream over it. A byte of value 1 is
 * then appended, and base64url_encode writes the 129 bytes as text; each step reports failure as
 * -1 or nullptr.
 */
#include "base/crypto/LoginPasswordEncryption.h"

#include <vexlo/Settings.h>

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace vexlo {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Inverse of kAlphabet: 'a' gives 26, '-' gives 62, and any character outside the alphabet gives
// -1.
int alphabetIndex(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '-')
        return 62;
    if (c == '_')
        return 63;
    return -1;
}

struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};

} // namespace

void stream_key_schedule(unsigned char* state, const char* key) {
    const std::size_t keyLength = key ? std::strlen(key) : 0;
    // The table is a permutation of 0..127, so every entry is a valid index and the mod-128 sums
    // stay inside it. Key bytes repeat cyclically: a 3-byte key feeds bytes 0,1,2,0,1,2….
    for (int i = 0; i < 128; ++i)
        state[i] = static_cast<unsigned char>(i);
    unsigned j = 0;
    for (std::size_t i = 0; i < 128; ++i) {
        const unsigned k = keyLength ? static_cast<unsigned char>(key[i % keyLength]) : 0;
        j = (j + state[i] + k) % 128;
        std::swap(state[i], state[j]);
    }
}

void stream_crypt(unsigned char* state, unsigned char* data, std::size_t count) {
    // i and j restart at zero on every call, but the state is changed as the loop runs. A second
    // call on the same state therefore yields different bytes, which is why rsa_stream_encrypt
    // schedules a fresh state each time.
    unsigned i = 0;
    unsigned j = 0;
    for (std::size_t n = 0; n < count; ++n) {
        i = (i + 1) % 128;
        j = (j + state[i]) % 128;
        std::swap(state[i], state[j]);
        data[n] ^= state[(state[i] + state[j]) % 128];
    }
}

EVP_PKEY* load_rsa_public_key(const char* pem) {
    if (!pem)
        return nullptr;
    BIO* bio = BIO_new_mem_buf(pem, -1);
    if (!bio)
        return nullptr;
    EVP_PKEY* key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    BIO_free_all(bio);
    // A parsed key of another type is freed here, so the caller only ever owns an RSA key.
    if (key && EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA) {
        EVP_PKEY_free(key);
        return nullptr;
    }
    return key;
}

int rsa_stream_encrypt(const unsigned char* data, std::size_t length, EVP_PKEY* key, unsigned char* out) {
    if (length > kMaxPlainBytes || !key || !out || (length && !data))
        return -1;
    // The wire format has room for exactly one 128-byte block: any other key size cannot be sent.
    if (EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA || EVP_PKEY_get_size(key) != int(kRsaBlockSize))
        return -1;
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new(key, nullptr));
    if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0)
        return -1;
    unsigned char block[kRsaBlockSize];
    std::size_t blockLength = sizeof block;
    // Empty input still needs a non-null pointer; the warm-up in build_rsa_public_key encrypts
    // exactly this case.
    static const unsigned char kNothing = 0;
    if (EVP_PKEY_encrypt(ctx.get(), block, &blockLength, length ? data : &kNothing, length) <= 0 ||
        blockLength != kRsaBlockSize)
        return -1;

    unsigned char state[128] = {};
    const std::string streamKey(settings::kStreamKey);
    stream_key_schedule(state, streamKey.c_str());
    stream_crypt(state, block, kRsaBlockSize);
    // The block reaches out only after every step has succeeded, so a failure leaves out
    // untouched.
    std::memcpy(out, block, kRsaBlockSize);
    return 0;
}

long base64url_encode(const unsigned char* data, long count, char* out, std::size_t out_size) {
    if (!out || out_size == 0)
        return -1;
    if (count <= 0 || !data) {
        out[0] = '\0';
        return 0;
    }
    const std::size_t n = static_cast<std::size_t>(count);
    // For 129 bytes, (129 + 2) / 3 * 4 = 172, plus 1 for the NUL gives the caller's 173. Since 129
    // is a multiple of 3, no '=' appears.
    const std::size_t needed = (n + 2) / 3 * 4;
    if (needed + 1 > out_size) {
        out[0] = '\0';
        return -1;
    }
    std::size_t o = 0;
    for (std::size_t i = 0; i < n; i += 3) {
        const unsigned b0 = data[i];
        const unsigned b1 = i + 1 < n ? data[i + 1] : 0;
        const unsigned b2 = i + 2 < n ? data[i + 2] : 0;
        out[o++] = kAlphabet[b0 >> 2];
        out[o++] = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
        out[o++] = i + 1 < n ? kAlphabet[((b1 & 15) << 2) | (b2 >> 6)] : '=';
        out[o++] = i + 2 < n ? kAlphabet[b2 & 63] : '=';
    }
    out[o] = '\0';
    return static_cast<long>(o);
}

long base64url_decode(const char* text, unsigned char* out, std::size_t out_size) {
    if (!text)
        return -1;
    std::size_t written = 0;
    auto put = [&](unsigned value) {
        if (written >= out_size)
            return false;
        out[written++] = static_cast<unsigned char>(value);
        return true;
    };
    const char* p = text;
    while (*p) {
        // One group of up to four characters; never read past the NUL.
        int values[4];
        int count = 0;
        bool padded = false;
        while (count < 4 && p[0] && p[0] != '=') {
            values[count] = alphabetIndex(p[0]);
            if (values[count] < 0)
                return -1;
            ++count;
            ++p;
        }
        // A group cut short by '=' must have had at least two characters, which yield one byte;
        // decoding stops after it and anything later is ignored.
        if (count < 4 && p[0] == '=') {
            if (count < 2)
                return -1;
            padded = true;
        }
        if (count == 1)
            return -1;
        if (count >= 2 && !put((values[0] << 2) | (values[1] >> 4)))
            return -1;
        if (count >= 3 && !put(((values[1] & 15) << 4) | (values[2] >> 2)))
            return -1;
        if (count == 4 && !put(((values[2] & 3) << 6) | values[3]))
            return -1;
        if (padded || count < 4)
            break;
    }
    return static_cast<long>(written);
}

long restore_rsa_public_key_pem(char* out, std::size_t out_size) {
    // The inverse of config/ScrambleKey.cmake.
    const std::string stored(settings::kRsaPublicKeyScrambled);
    unsigned char scrambled[kScrambledKeyBytes];
    if (base64url_decode(stored.c_str(), scrambled, sizeof scrambled) != long(kScrambledKeyBytes))
        return -1;
    unsigned char plain[kScrambledKeyBytes];
    unsigned s = 0x5A;
    for (std::size_t i = 0; i < kScrambledKeyBytes; ++i) {
        s = (s * 173 + 29) & 255;
        // Since 7 and 312 share no factor, i -> (7i + 3) mod 312 writes every position exactly
        // once: i = 0 lands on 3, i = 1 on 10. Each byte is XORed with the generator's next value,
        // which is stepped before use.
        plain[(7 * i + 3) % kScrambledKeyBytes] = scrambled[i] ^ static_cast<unsigned char>(s);
    }
    // The first two restored bytes are a big-endian length (0x01 0x10 is 272), and the PEM follows
    // them. It must fit in the 310 bytes after them, and in out together with its NUL.
    const std::size_t length = (std::size_t(plain[0]) << 8) | plain[1];
    if (length + 2 > kScrambledKeyBytes || !out || length + 1 > out_size)
        return -1;
    std::memcpy(out, plain + 2, length);
    out[length] = '\0';
    return static_cast<long>(length);
}

EVP_PKEY* build_rsa_public_key() {
    // Restored and parsed once per process (parsing was nearly all of an encryption's time). The
    // initialisation is thread-safe and the key is only read afterwards, which OpenSSL allows from
    // any number of threads at once. It lives until the process ends.
    static EVP_PKEY* const key = [] {
        char pem[kScrambledKeyBytes];
        if (restore_rsa_public_key_pem(pem, sizeof pem) < 0)
            return static_cast<EVP_PKEY*>(nullptr);
        EVP_PKEY* parsed = load_rsa_public_key(pem);
        // The stack copy of the PEM is wiped after parsing, whether or not parsing succeeded.
        OPENSSL_cleanse(pem, sizeof pem);
        // A key's first operation fills caches inside it (OpenSSL 3.0 copies it to its provider),
        // and threads doing that at once can leave a copy behind (a leak the sanitizer build saw
        // once). One encryption here, before any other thread can see the key, fills them.
        if (parsed) {
            unsigned char scratch[kRsaBlockSize + 1];
            rsa_stream_encrypt(nullptr, 0, parsed, scratch);
            OPENSSL_cleanse(scratch, sizeof scratch);
        }
        return parsed;
    }();
    return key;
}

int encrypt_login_password(const char* text, char* out, std::size_t out_size) {
    if (!text || !out || out_size < kEncryptedTextLength + 1)
        return -1;
    // strnlen stops after 118 bytes, so an overlong text is rejected without reading further.
    const std::size_t length = strnlen(text, kMaxPlainBytes + 1);
    if (length > kMaxPlainBytes)
        return -1;

    EVP_PKEY* key = build_rsa_public_key();
    if (!key)
        return -1;

    unsigned char block[kRsaBlockSize + 1];
    if (rsa_stream_encrypt(reinterpret_cast<const unsigned char*>(text), length, key, block) != 0)
        return -1;
    // The extra byte makes 129 bytes, which encode to exactly 172 characters.
    block[kRsaBlockSize] = 1;

    char encoded[kEncryptedTextLength + 1];
    if (base64url_encode(block, sizeof block, encoded, sizeof encoded) != long(kEncryptedTextLength))
        return -1;
    // The 172 characters and the NUL are copied only on success.
    std::memcpy(out, encoded, sizeof encoded);
    return 0;
}

} // namespace vexlo
