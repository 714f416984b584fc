#pragma once

#include "Site.h"

#include <map>
#include <mutex>

namespace vexlo::sandbox {

class FieldCipher;
class Store;

// passport.vexlo.localhost: password and SMS-code login, SMS codes, picture codes, registration,
// password reset, the ticket check and the password-change page. Result codes: 0 success; 1 missing or
// undecryptable fields; 2 wrong password; 3 phone already registered or unknown; 5 wrong SMS code;
// 514 ticket no longer valid; 785 a picture code is required ("data"."vcodekey"); a wrong picture code gets 785 again,
// with a new picture. A new password ("mobile/doreg", "mobile/resetpassword") has 6 to 16 characters (else 1).
// A phone is sent kSmsCodesBeforePicture SMS codes per window without a picture code; after
// kSmsLoginFailuresBeforePicture wrong SMS codes in a row its "mobile/login" answers 785 until an SMS code
// is asked for with a right picture code. SMS codes are printed on standard output and shown by /_sandbox/sms, the
// sandbox's phone.
class AccountService : public Site {
public:
    AccountService(Store& store, const FieldCipher& cipher, int port) : Site(port), m_store(store), m_cipher(cipher) {}
    bool handle(const httplib::Request& req, httplib::Response& res) override;

    // The ticket as the "PPU" header, or as the "PPU" cookie that web pages carry.
    static std::string ticketOf(const httplib::Request& req);
    // "SMS login", "registration" or "password reset" for a "codetype".
    static const char* purposeName(const std::string& codetype);
    // Sets how many wrong passwords in a row the phone has behind it; 0 closes its picture-code gate.
    void setLoginFailures(const std::string& phone, int failures);

    // Wrong passwords in a row after which the password login asks for a picture code.
    static constexpr int kLoginFailuresBeforePicture = 3;
    // SMS codes a phone may be sent within kSmsWindowSeconds before a picture code is required.
    static constexpr int kSmsCodesBeforePicture = 3;
    static constexpr int kSmsWindowSeconds = 600;
    // Wrong SMS codes in a row after which the SMS-code login asks for a picture code.
    static constexpr int kSmsLoginFailuresBeforePicture = 3;

private:
    void passwordLogin(const httplib::Request& req, httplib::Response& res);
    void smsCode(const httplib::Request& req, httplib::Response& res);
    void smsLogin(const httplib::Request& req, httplib::Response& res);
    void registration(const httplib::Request& req, httplib::Response& res);
    void resetPassword(const httplib::Request& req, httplib::Response& res);
    void validateTicket(const httplib::Request& req, httplib::Response& res);
    void picture(const httplib::Request& req, httplib::Response& res);
    void modifyPasswordPage(const httplib::Request& req, httplib::Response& res);
    void modifyPasswordForm(const httplib::Request& req, httplib::Response& res);

    // The decrypted field, or empty when absent or not decryptable.
    std::string decrypted(const httplib::Request& req, const char* name) const;
    // Answers 785 with a fresh picture key.
    void askForPicture(httplib::Response& res);
    // True when the request carries a correct picture code (which is used up).
    bool pictureCodeGiven(const httplib::Request& req);
    void sendTicket(httplib::Response& res, const std::string& phone);

    Store& m_store;
    const FieldCipher& m_cipher;
    std::mutex m_mutex;
    std::map<std::string, int> m_loginFailures;
    std::map<std::string, int> m_smsLoginFailures;
};

} // namespace vexlo::sandbox
