#pragma once

#include <memory>
#include <optional>
#include <string>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

namespace vexlo::sandbox {

// A server certificate with its key, for every name the sandbox serves.
class TlsIdentity {
public:
    // The state folder's test CA (ca.pem, ca.key) and a server certificate signed by it, made on the
    // first start and reused afterwards (the server certificate is renewed when it nears its end).
    static std::optional<TlsIdentity> loadOrCreate(const std::string& dir, std::string* error);
    // A server certificate from a CA made for this process only and saved nowhere, so that no client
    // trusting ca.pem accepts it.
    static std::optional<TlsIdentity> throwaway(std::string* error);

    X509* certificate() const { return m_cert.get(); }
    EVP_PKEY* key() const { return m_key.get(); }

private:
    struct CertFree {
        void operator()(X509* p) const;
    };
    struct KeyFree {
        void operator()(EVP_PKEY* p) const;
    };
    std::unique_ptr<X509, CertFree> m_cert;
    std::unique_ptr<EVP_PKEY, KeyFree> m_key;
};

} // namespace vexlo::sandbox
