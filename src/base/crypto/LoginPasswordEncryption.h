#pragma once

#include <openssl/types.h>

#include <cstddef>

// The account service's password form: RSA (PKCS#1 v1.5) under its 1024-bit public key, the 128-byte
// block XORed with a fixed 128-state stream cipher, one byte of value 1 appended, base64url text of
// 172 characters. The service decrypts exactly this layout. The build's public key is parsed once per
// process and only read afterwards; everything else lives on the stack and nothing else is kept
// between calls, so every function may run on any thread.
namespace vexlo {

inline constexpr std::size_t kRsaBlockSize = 128;
inline constexpr std::size_t kMaxPlainBytes = 117; // PKCS#1 v1.5 under a 1024-bit key: 128 - 11
inline constexpr std::size_t kEncryptedTextLength = 172;
inline constexpr std::size_t kScrambledKeyBytes = 312;

// NUL-terminated ASCII text of at most 117 bytes -> 172 characters and a NUL in `out` (at least 173
// bytes). 0 on success; -1 on failure, `out` untouched.
int encrypt_login_password(const char* text, char* out, std::size_t out_size);

// 0 and 128 bytes in `out` on success; -1 for 118 bytes or more, a key that is not a 1024-bit RSA key,
// or a failed RSA operation.
int rsa_stream_encrypt(const unsigned char* data, std::size_t length, EVP_PKEY* key, unsigned char* out);

// RC4's key schedule over 128 entries. A null or empty key mixes in nothing.
void stream_key_schedule(unsigned char* state, const char* key);

// RC4's generator over 128 entries, XORed into `data` in place.
void stream_crypt(unsigned char* state, unsigned char* data, std::size_t count);

// A PEM "PUBLIC KEY" holding an RSA key, or nullptr. Free with EVP_PKEY_free.
EVP_PKEY* load_rsa_public_key(const char* pem);

// base64url with "=" padding to whole groups, then a NUL. Returns the text length, or -1 (and an empty
// text where there is room for one) when `out_size` cannot hold it. A count of 0 or less gives "".
long base64url_encode(const unsigned char* data, long count, char* out, std::size_t out_size);

// base64url (padded or not) -> bytes. "=" as the third or fourth character of a group ends the text.
// Returns the number of bytes written, or -1 for a character outside the alphabet, a lone last
// character, or more bytes than `out_size`; it never writes past `out_size` nor reads past the NUL.
long base64url_decode(const char* text, unsigned char* out, std::size_t out_size);

// The build's public key, restored and parsed on the first call (thread-safe) and kept, read-only,
// for the rest of the process; nullptr when it cannot be read. Not to be freed.
EVP_PKEY* build_rsa_public_key();

// The build's public key as PEM text with a NUL. Returns its length, or -1.
long restore_rsa_public_key_pem(char* out, std::size_t out_size);

} // namespace vexlo
