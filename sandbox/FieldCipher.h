#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

typedef struct evp_pkey_st EVP_PKEY;

namespace vexlo::sandbox {

// Undoes the client's encryption of "password" and "mobile": base64url without padding of the
// stream-ciphered RSA block plus one byte 1; the stream cipher is RC4 cut down to 128 states, keyed by
// the build's stream key, and the block is RSA PKCS#1 v1.5 under the sandbox's test key pair.
class FieldCipher {
public:
    FieldCipher();
    ~FieldCipher();
    bool load(const std::string& privateKeyPemFile, std::string* error);

    // The plain text, or nothing when the text is not such a cipher text.
    std::optional<std::string> decrypt(std::string_view text) const;

    // The 128-byte key stream the client XORs over every RSA block.
    static std::string keyStream();

private:
    struct KeyFree {
        void operator()(EVP_PKEY* p) const;
    };
    std::unique_ptr<EVP_PKEY, KeyFree> m_key;
};

} // namespace vexlo::sandbox
