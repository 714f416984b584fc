#pragma once

#include "Site.h"

namespace vexlo::sandbox {

class FieldCipher;
class Store;

// passport.vexlo.localhost: logins, SMS and picture codes, registration, password reset, ticket check.
class AccountService : public Site {
public:
    AccountService(Store& store, const FieldCipher& cipher, int port) : Site(port), m_store(store), m_cipher(cipher) {}
    bool handle(const httplib::Request& req, httplib::Response& res) override;

private:
    Store& m_store;
    const FieldCipher& m_cipher;
};

} // namespace vexlo::sandbox
