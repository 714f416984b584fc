/*
 * Builds the sandbox's TLS material with OpenSSL: a self-signed P-256 test CA kept as ca.pem and
 * ca.key in a folder, and a server certificate signed by it for the sandbox's host names.
 * loadOrCreate reads the PEM files and remakes the CA only when its certificate or key is missing
 * or they don't match. It remakes the server pair when that pair isn't signed by the current CA,
 * doesn't match its key, or ends within a week. throwaway makes both in memory only. The server
 * certificate and key end up owned by a TlsIdentity, freed through its deleters.
 */
#include "TlsIdentity.h"

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <sys/stat.h>

#include <cstdio>
#include <ctime>

namespace vexlo::sandbox {
namespace {

// The subjectAltName value of every server certificate, both persisted and throwaway.
const char* const kServerNames =
    "DNS:passport.vexlo.localhost,DNS:app.vexlo.localhost,DNS:www.vexlo.localhost,"
    "DNS:other.localhost,DNS:www.vexlo.localhost.other.localhost,DNS:localhost,IP:127.0.0.1,IP:::1";
// One day in seconds (86400), used for validity offsets and the one-week renewal margin.
constexpr long kDay = 24L * 60 * 60;

using Cert = std::unique_ptr<X509, decltype(&X509_free)>;
using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// EVP_EC_gen returns null on failure, so callers test the key before building a certificate.
Key makeKey() {
    return Key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
}

bool addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    // The context needs no config database, because values such as "hash" and "keyid:always" are
    // computed from the issuer and subject certificates set on the next line.
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        return false;
    // X509_add_ext stores its own copy, so the extension is freed here whether or not adding
    // succeeded.
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

// A certificate for `key`, signed by issuerKey; with no issuer it signs itself (a CA).
Cert makeCertificate(EVP_PKEY* key, const char* commonName, bool isCa, X509* issuer, EVP_PKEY* issuerKey, long days) {
    Cert cert(X509_new(), &X509_free);
    if (!cert)
        return cert;
    // Version value 2 means X.509 v3, which the extensions added below require.
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // Clearing the top bit keeps the 128-bit serial positive, because ASN.1 integers are signed.
    serial[0] &= 0x7f;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    // Starting validity a day back lets a machine whose clock runs slightly behind still accept
    // the certificate.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -kDay);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), days * kDay);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("vexlo sandbox"), -1, -1,
                               0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    // With no issuer the certificate is its own signer, so its issuer name equals its subject and
    // it signs with its own key.
    X509* signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    // The subject key identifier is added before the authority key identifier, so a self-signed
    // certificate already carries one when its authority identifier is derived from the signer.
    bool ok = addExtension(cert.get(), signer, NID_subject_key_identifier, "hash") &&
              addExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
    if (isCa) {
        ok = ok && addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE") &&
             addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        ok = ok && addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE") &&
             addExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature,keyEncipherment") &&
             addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth") &&
             addExtension(cert.get(), signer, NID_subject_alt_name, kServerNames);
    }
    // Any failed extension or signature leaves a null Cert, which callers treat as failure.
    if (!ok || X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) == 0)
        cert.reset();
    return cert;
}

Cert readCert(const std::string& path) {
    Cert cert(nullptr, &X509_free);
    if (FILE* f = std::fopen(path.c_str(), "r")) {
        cert.reset(PEM_read_X509(f, nullptr, nullptr, nullptr));
        std::fclose(f);
    }
    return cert;
}

Key readKey(const std::string& path) {
    Key key(nullptr, &EVP_PKEY_free);
    if (FILE* f = std::fopen(path.c_str(), "r")) {
        key.reset(PEM_read_PrivateKey(f, nullptr, nullptr, nullptr));
        std::fclose(f);
    }
    return key;
}

bool writeCert(const std::string& path, X509* cert) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        return false;
    const bool ok = PEM_write_X509(f, cert) == 1;
    // fclose is checked as well, since buffered data can fail to reach disk only at close.
    return std::fclose(f) == 0 && ok;
}

bool writeKey(const std::string& path, EVP_PKEY* key) {
    // Private keys are readable by their owner only.
    const mode_t old = ::umask(077);
    FILE* f = std::fopen(path.c_str(), "w");
    ::umask(old);
    if (!f)
        return false;
    const bool ok = PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    return std::fclose(f) == 0 && ok;
}

// Usable when signed by the CA and valid for at least another week.
bool stillGood(X509* cert, EVP_PKEY* key, X509* ca) {
    // X509_verify against the CA's public key shows whether the current CA signed this
    // certificate, so a remade CA forces a new server certificate.
    if (!cert || !key || X509_verify(cert, X509_get0_pubkey(ca)) != 1 || X509_check_private_key(cert, key) != 1)
        return false;
    std::time_t weekAhead = std::time(nullptr) + 7 * kDay;
    // X509_cmp_time is positive when notAfter lies past the week mark; a certificate ending in
    // five days fails and is remade.
    return X509_cmp_time(X509_get0_notAfter(cert), &weekAhead) > 0;
}

} // namespace

void TlsIdentity::CertFree::operator()(X509* p) const {
    X509_free(p);
}
void TlsIdentity::KeyFree::operator()(EVP_PKEY* p) const {
    EVP_PKEY_free(p);
}

std::optional<TlsIdentity> TlsIdentity::loadOrCreate(const std::string& dir, std::string* error) {
    const std::string caPem = dir + "/ca.pem", caKeyPem = dir + "/ca.key";
    const std::string serverPem = dir + "/server.pem", serverKeyPem = dir + "/server.key";

    Cert ca = readCert(caPem);
    Key caKey = readKey(caKeyPem);
    // A CA is remade when either file is unreadable or the key does not belong to the certificate.
    if (!ca || !caKey || X509_check_private_key(ca.get(), caKey.get()) != 1) {
        caKey = makeKey();
        ca = caKey ? makeCertificate(caKey.get(), "vexlo sandbox test CA", true, nullptr, nullptr, 3650)
                   : Cert(nullptr, &X509_free);
        if (!ca || !writeKey(caKeyPem, caKey.get()) || !writeCert(caPem, ca.get())) {
            *error = "cannot make the test CA in " + dir;
            return std::nullopt;
        }
    }

    Cert server = readCert(serverPem);
    Key serverKey = readKey(serverKeyPem);
    if (!stillGood(server.get(), serverKey.get(), ca.get())) {
        serverKey = makeKey();
        server = serverKey ? makeCertificate(serverKey.get(), "vexlo sandbox", false, ca.get(), caKey.get(), 365)
                           : Cert(nullptr, &X509_free);
        if (!server || !writeKey(serverKeyPem, serverKey.get()) || !writeCert(serverPem, server.get())) {
            *error = "cannot make the server certificate in " + dir;
            return std::nullopt;
        }
    }

    TlsIdentity identity;
    // Ownership moves by release because the local pointers and the members use different deleter
    // types.
    identity.m_cert.reset(server.release());
    identity.m_key.reset(serverKey.release());
    return identity;
}

std::optional<TlsIdentity> TlsIdentity::throwaway(std::string* error) {
    Key caKey = makeKey();
    Key serverKey = makeKey();
    if (!caKey || !serverKey) {
        *error = "cannot make keys";
        return std::nullopt;
    }
    // Both certificates last 30 days, and no file is written.
    Cert ca = makeCertificate(caKey.get(), "vexlo sandbox untrusted CA", true, nullptr, nullptr, 30);
    Cert server = ca ? makeCertificate(serverKey.get(), "vexlo sandbox", false, ca.get(), caKey.get(), 30)
                     : Cert(nullptr, &X509_free);
    if (!server) {
        *error = "cannot make the untrusted certificate";
        return std::nullopt;
    }
    TlsIdentity identity;
    identity.m_cert.reset(server.release());
    identity.m_key.reset(serverKey.release());
    return identity;
}

} // namespace vexlo::sandbox
