/*
 * Decrypts fields the client encrypted. load reads an RSA private key from a PEM file. decrypt
 * base64url-decodes the text, requires 128 bytes plus a marker byte of 1, XORs the block with
 * keyStream and RSA-decrypts it with PKCS#1 v1.5 padding. keyStream depends only on the build's
 * stream key, so every call gives the same bytes. decrypt returns nothing until load has
 * succeeded.
 */
#include "FieldCipher.h"

#include <vexlo/Settings.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <array>
#include <cstdio>

namespace vexlo::sandbox {
namespace {

constexpr size_t kBlockBytes = 128;

std::optional<std::string> base64UrlDecode(std::string_view text) {
    auto value = [](char c) -> int {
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
    };
    // A length of 1 mod 4 leaves only 6 bits, too few for a byte; other lengths need no padding,
    // and any leftover bits under 8 are dropped.
    if (text.size() % 4 == 1)
        return std::nullopt;
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        const int v = value(c);
        if (v < 0)
            return std::nullopt;
        bits = (bits << 6) | unsigned(v);
        count += 6;
        // Each character adds 6 bits and a byte is emitted once 8 are held: four characters give
        // three bytes.
        if (count >= 8) {
            count -= 8;
            out += char((bits >> count) & 0xff);
        }
    }
    return out;
}

} // namespace

void FieldCipher::KeyFree::operator()(EVP_PKEY* p) const {
    EVP_PKEY_free(p);
}

FieldCipher::FieldCipher() = default;
FieldCipher::~FieldCipher() = default;

bool FieldCipher::load(const std::string& privateKeyPemFile, std::string* error) {
    FILE* f = std::fopen(privateKeyPemFile.c_str(), "r");
    if (f) {
        m_key.reset(PEM_read_PrivateKey(f, nullptr, nullptr, nullptr));
        std::fclose(f);
    }
    // A file that cannot be opened and a file without a readable key both end here with the same
    // message.
    if (!m_key) {
        *error = "cannot read the private key " + privateKeyPemFile;
        return false;
    }
    return true;
}

std::string FieldCipher::keyStream() {
    const std::string_view key = settings::kStreamKey;
    std::array<unsigned char, kBlockBytes> state{};
    for (size_t i = 0; i < kBlockBytes; ++i)
        state[i] = static_cast<unsigned char>(i);
    size_t j = 0;
    // The key schedule follows RC4 over 128 states, so every index and every stream byte stays
    // below 128.
    for (size_t i = 0; i < kBlockBytes; ++i) {
        j = (j + state[i] + static_cast<unsigned char>(key[i % key.size()])) % kBlockBytes;
        std::swap(state[i], state[j]);
    }
    std::string stream(kBlockBytes, '\0');
    size_t a = 0, b = 0;
    for (size_t n = 0; n < kBlockBytes; ++n) {
        a = (a + 1) % kBlockBytes;
        b = (b + state[a]) % kBlockBytes;
        std::swap(state[a], state[b]);
        stream[n] = char(state[(state[a] + state[b]) % kBlockBytes]);
    }
    return stream;
}

std::optional<std::string> FieldCipher::decrypt(std::string_view text) const {
    if (!m_key)
        return std::nullopt;
    auto bytes = base64UrlDecode(text);
    if (!bytes || bytes->size() != kBlockBytes + 1 || (*bytes)[kBlockBytes] != 1)
        return std::nullopt;
    const std::string stream = keyStream();
    for (size_t i = 0; i < kBlockBytes; ++i)
        (*bytes)[i] = char((*bytes)[i] ^ stream[i]);

    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(m_key.get(), nullptr);
    std::optional<std::string> plain;
    // If creating the context, setting it up or decrypting fails, plain stays empty; the context
    // is freed on every path.
    if (ctx && EVP_PKEY_decrypt_init(ctx) == 1 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1) {
        std::string out(kBlockBytes, '\0');
        size_t outLen = out.size();
        if (EVP_PKEY_decrypt(ctx, reinterpret_cast<unsigned char*>(out.data()), &outLen,
                             reinterpret_cast<const unsigned char*>(bytes->data()), kBlockBytes) == 1) {
            out.resize(outLen);
            plain = std::move(out);
        }
    }
    EVP_PKEY_CTX_free(ctx);
    return plain;
}

} // namespace vexlo::sandbox
