/*
 * Serves the sandbox's account routes: handle() sends three GET paths straight to their handlers,
 * and looks POST paths up in a fixed table after checking the "source" field and, for /mobile/
 * routes that carry a phone, the key version. Most POST handlers decrypt their fields through the
 * FieldCipher, consult and update the Store (users, SMS codes, picture codes, tickets), and answer
 * through Envelope. Per-phone counts of wrong passwords and wrong SMS codes live in two maps
 * guarded by m_mutex. These counts gate the password and SMS logins behind a picture code.
 */
#include "AccountService.h"

#include "Envelope.h"
#include "FieldCipher.h"
#include "FormFields.h"
#include "PngImages.h"
#include "SitePage.h"
#include "Store.h"

#include <httplib.h>

#include <QJsonObject>

#include <cstdio>

namespace vexlo::sandbox {
namespace {

// The only "source" value that handle() lets through to a POST route; any other value, or a
// missing field, answers code 1.
const char* const kSource = "vexlo-ios";
const char* const kPasswordLengthMsg = "密码长度应为6-16个字符";
// Values of the "codetype" field; SMS codes are issued and checked with the purpose passed along.
const std::string kPurposeLogin = "0", kPurposeRegister = "1", kPurposeReset = "4";

// The service's rule for a new password, in the characters the user typed.
bool passwordLengthOk(const std::string& password) {
    // Counts the UTF-16 units of the decoded text, not bytes: "密码1234" is 6 units though 10 bytes
    // in UTF-8, so it passes.
    const auto length = QString::fromStdString(password).size();
    return length >= 6 && length <= 16;
}

// Eleven ASCII digits starting with '1', such as "13000000000"; a plus sign, spaces or a country
// prefix fail.
bool isPhone(const std::string& phone) {
    return phone.size() == 11 && phone[0] == '1' && phone.find_first_not_of("0123456789") == std::string::npos;
}

} // namespace

// Any other codetype maps to "unknown"; smsCode rejects such values before printing, so there it
// is always one of the three.
const char* AccountService::purposeName(const std::string& codetype) {
    if (codetype == kPurposeLogin)
        return "SMS login";
    if (codetype == kPurposeRegister)
        return "registration";
    if (codetype == kPurposeReset)
        return "password reset";
    return "unknown";
}

namespace {

// The message literals are UTF-8 source text, and decoding them with fromUtf8 keeps the Chinese
// characters intact in the envelope.
QString q(const char* text) {
    return QString::fromUtf8(text);
}

} // namespace

// A PPU header takes precedence over the cookie, even when the header is empty.
std::string AccountService::ticketOf(const httplib::Request& req) {
    if (req.has_header("PPU"))
        return req.get_header_value("PPU");
    // The "; " prefix lets the first cookie match the same pattern as later ones, and keeps a name
    // like "XPPU" from matching: "a=1; PPU=abc" becomes "; a=1; PPU=abc".
    const std::string cookies = "; " + req.get_header_value("Cookie");
    const auto at = cookies.find("; PPU=");
    if (at == std::string::npos)
        return {};
    // Skips the six characters of "; PPU="; for the last cookie find() gives npos, and npos minus
    // start is so large that substr takes the rest, here "abc".
    const auto start = at + 6;
    return cookies.substr(start, cookies.find(';', start) - start);
}

// A non-positive count erases the entry instead of storing it, so a count of 0 and an absent phone
// read the same in passwordLogin.
void AccountService::setLoginFailures(const std::string& phone, int failures) {
    std::lock_guard lock(m_mutex);
    if (failures <= 0)
        m_loginFailures.erase(phone);
    else
        m_loginFailures[phone] = failures;
}

// Returns false, with res untouched, for paths and methods not served here; true means a response
// was written.
bool AccountService::handle(const httplib::Request& req, httplib::Response& res) {
    const std::string& path = req.path;
    // The GET routes are matched before the POST-only table, so they skip the source and
    // key-version checks.
    if (path == "/validcode/get" && req.method == "GET") {
        picture(req, res);
        return true;
    }
    if (path == "/uimodifypassword/ui" && req.method == "GET") {
        modifyPasswordPage(req, res);
        return true;
    }
    if (path == "/uimodifypassword/form" && req.method == "GET") {
        modifyPasswordForm(req, res);
        return true;
    }
    if (req.method != "POST")
        return false;
    using Route = void (AccountService::*)(const httplib::Request&, httplib::Response&);
    // Built once on first use; each entry is a member-function pointer that is invoked on this
    // object after the checks.
    static const std::map<std::string, Route> kRoutes = {
        {"/login/dologin", &AccountService::passwordLogin},
        {"/mobile/getcode", &AccountService::smsCode},
        {"/mobile/login", &AccountService::smsLogin},
        {"/mobile/doreg", &AccountService::registration},
        {"/mobile/resetpassword", &AccountService::resetPassword},
        {"/ppu/validate", &AccountService::validateTicket},
    };
    const auto route = kRoutes.find(path);
    if (route == kRoutes.end())
        return false;
    if (FormFields::value(req, "source") != kSource) {
        Envelope::send(res, 1, q("参数错误"));
        return true;
    }
    // Encrypted phone numbers come with the key version; only the password login leaves it out.
    if (path.rfind("/mobile/", 0) == 0 && !FormFields::value(req, "mobile").empty() &&
        FormFields::value(req, "rsakeyversion") != "1") {
        Envelope::send(res, 1, q("参数错误"));
        return true;
    }
    (this->*route->second)(req, res);
    return true;
}

// Absent and undecryptable fields both come back empty, so the callers' empty or phone checks
// reject either with code 1.
std::string AccountService::decrypted(const httplib::Request& req, const char* name) const {
    return m_cipher.decrypt(FormFields::value(req, name)).value_or(std::string());
}

// issuePictureCode fills key through the pointer; the client then fetches the image for that key
// from /validcode/get.
void AccountService::askForPicture(httplib::Response& res) {
    std::string key;
    m_store.issuePictureCode(&key);
    Envelope::send(res, 785, q("请输入图片验证码"), QJsonObject{{"vcodekey", QString::fromStdString(key)}});
}

// Both fields must be non-empty before the Store is asked, so a request without a key or code
// never reaches consumePictureCode.
bool AccountService::pictureCodeGiven(const httplib::Request& req) {
    const std::string code = FormFields::value(req, "validcode");
    const std::string key = FormFields::value(req, "vcodekey");
    return !code.empty() && !key.empty() && m_store.consumePictureCode(key, code);
}

// A fresh ticket is issued on every success, ticket validation included.
void AccountService::sendTicket(httplib::Response& res, const std::string& phone) {
    Envelope::send(res, 0, q("成功"), QJsonObject{{"ppu", QString::fromStdString(m_store.issueTicket(phone))}});
}

void AccountService::passwordLogin(const httplib::Request& req, httplib::Response& res) {
    const std::string phone = FormFields::value(req, "username");
    const std::string password = decrypted(req, "password");
    if (phone.empty() || password.empty()) {
        Envelope::send(res, 1, q("请输入手机号和密码"));
        return;
    }
    int failures = 0;
    {
        std::lock_guard lock(m_mutex);
        // operator[] reads 0 for a phone with no recorded failures.
        failures = m_loginFailures[phone];
    }
    // With kLoginFailuresBeforePicture at 3, counts 0, 1 and 2 go straight to the password check;
    // from 3 on, the password is not checked until a right picture code comes with the request.
    if (failures >= kLoginFailuresBeforePicture) {
        const bool hasCode = !FormFields::value(req, "validcode").empty();
        if (!hasCode) {
            askForPicture(res);
            return;
        }
        if (!pictureCodeGiven(req)) {
            // A wrong answer gets a new picture, as the service does.
            askForPicture(res);
            return;
        }
    }
    // Only a checked wrong password counts; requests stopped at the picture gate leave the count
    // as it is.
    if (!m_store.checkPassword(phone, password)) {
        std::lock_guard lock(m_mutex);
        ++m_loginFailures[phone];
        Envelope::send(res, 2, q("用户名或密码错误"));
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        // Success resets the count, which closes the picture gate for this phone.
        m_loginFailures.erase(phone);
    }
    sendTicket(res, phone);
}

void AccountService::smsCode(const httplib::Request& req, httplib::Response& res) {
    const std::string phone = decrypted(req, "mobile");
    const std::string purpose = FormFields::value(req, "codetype");
    // An unknown codetype gets the same message as a bad phone number.
    if (!isPhone(phone) || (purpose != kPurposeLogin && purpose != kPurposeRegister && purpose != kPurposeReset)) {
        Envelope::send(res, 1, q("请输入正确的手机号"));
        return;
    }
    // Registration needs an unregistered phone, while login and reset need a registered one, so no
    // code is issued for the wrong case.
    const bool known = m_store.hasUser(phone);
    if (purpose == kPurposeRegister && known) {
        Envelope::send(res, 3, q("该手机号已注册"));
        return;
    }
    if (purpose != kPurposeRegister && !known) {
        Envelope::send(res, 3, q("该手机号未注册"));
        return;
    }
    // A picture code that comes along is always checked: a wrong one gets a new picture.
    const bool pictureAnswered = !FormFields::value(req, "validcode").empty();
    if (pictureAnswered && !pictureCodeGiven(req)) {
        askForPicture(res);
        return;
    }
    // Counts the codes issued in the last 600 seconds; once three have been sent, a fourth needs a
    // picture answer, and a right answer bypasses the count.
    const int recent = m_store.smsCountSince(phone, Store::now() - kSmsWindowSeconds);
    if (recent >= kSmsCodesBeforePicture && !pictureAnswered) {
        askForPicture(res);
        return;
    }
    if (pictureAnswered) {
        // A person has answered: the SMS login of this phone is open again.
        std::lock_guard lock(m_mutex);
        m_smsLoginFailures.erase(phone);
    }
    // The token goes back to the client, which must return it as "tokencode" with the code; the
    // code itself is printed, not returned.
    const Store::SmsCode sms = m_store.issueSmsCode(phone, purpose);
    // The sandbox's stand-in for the phone: a person trying the service reads the code here (or on
    // /_sandbox/sms). These are codes of a local test service, never of a real account.
    std::printf("SMS code for %s (%s): %s\n", phone.c_str(), purposeName(purpose), sms.code.c_str());
    // Flushed so the line appears at once even when stdout is a pipe.
    std::fflush(stdout);
    Envelope::send(res, 0, q("验证码已发送"), QJsonObject{{"tokencode", QString::fromStdString(sms.token)}});
}

void AccountService::smsLogin(const httplib::Request& req, httplib::Response& res) {
    const std::string phone = decrypted(req, "mobile");
    if (phone.empty()) {
        Envelope::send(res, 1, q("参数错误"));
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        // Checked before the submitted code, so while the phone is locked no code is checked,
        // right or wrong.
        if (m_smsLoginFailures[phone] >= kSmsLoginFailuresBeforePicture) {
            // Closed until an SMS code is asked for with a picture code.
            askForPicture(res);
            return;
        }
    }
    // Always the login purpose here, whatever "codetype" the client sends.
    if (!m_store.consumeSmsCode(phone, kPurposeLogin, FormFields::value(req, "mobilecode"),
                                FormFields::value(req, "tokencode"))) {
        std::lock_guard lock(m_mutex);
        // Counts consecutive wrong codes; after the third, each request answers 785 until smsCode
        // clears the entry.
        ++m_smsLoginFailures[phone];
        Envelope::send(res, 5, q("短信验证码错误"));
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_smsLoginFailures.erase(phone);
    }
    sendTicket(res, phone);
}

void AccountService::registration(const httplib::Request& req, httplib::Response& res) {
    const std::string phone = decrypted(req, "mobile");
    const std::string password = decrypted(req, "password");
    if (phone.empty() || password.empty()) {
        Envelope::send(res, 1, q("参数错误"));
        return;
    }
    // Length and registration are checked first, so requests rejected for either never call
    // consumeSmsCode.
    if (!passwordLengthOk(password)) {
        Envelope::send(res, 1, q(kPasswordLengthMsg));
        return;
    }
    if (m_store.hasUser(phone)) {
        Envelope::send(res, 3, q("该手机号已注册"));
        return;
    }
    if (!m_store.consumeSmsCode(phone, kPurposeRegister, FormFields::value(req, "mobilecode"),
                                FormFields::value(req, "tokencode"))) {
        Envelope::send(res, 5, q("短信验证码错误"));
        return;
    }
    m_store.createUser(phone, password);
    sendTicket(res, phone);
}

void AccountService::resetPassword(const httplib::Request& req, httplib::Response& res) {
    const std::string phone = decrypted(req, "mobile");
    const std::string password = decrypted(req, "password");
    if (phone.empty() || password.empty()) {
        Envelope::send(res, 1, q("参数错误"));
        return;
    }
    if (!passwordLengthOk(password)) {
        Envelope::send(res, 1, q(kPasswordLengthMsg));
        return;
    }
    // Here the SMS code is checked before the account, so an unknown phone is reported (code 3)
    // only after a right code.
    if (!m_store.consumeSmsCode(phone, kPurposeReset, FormFields::value(req, "mobilecode"),
                                FormFields::value(req, "tokencode"))) {
        Envelope::send(res, 5, q("短信验证码错误"));
        return;
    }
    if (!m_store.setPassword(phone, password)) {
        Envelope::send(res, 3, q("该手机号未注册"));
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        // A new password also clears the wrong-password count, which closes the picture gate for
        // the phone.
        m_loginFailures.erase(phone);
    }
    sendTicket(res, phone);
}

void AccountService::validateTicket(const httplib::Request& req, httplib::Response& res) {
    // The ticket may come as a header or a cookie; a valid one is answered with a newly issued
    // ticket for the same phone, not the one sent.
    const auto phone = m_store.ticketOwner(ticketOf(req));
    if (!phone) {
        Envelope::send(res, 514, q("登录已失效，请重新登录"));
        return;
    }
    sendTicket(res, *phone);
}

void AccountService::picture(const httplib::Request& req, httplib::Response& res) {
    // An unknown vcodekey is answered with a JSON envelope instead of an image.
    const auto code = m_store.pictureCode(FormFields::value(req, "vcodekey"));
    if (!code) {
        Envelope::send(res, 1, q("验证码已失效"));
        return;
    }
    res.set_content(PngImages::pictureCode(*code), "image/png");
}

void AccountService::modifyPasswordPage(const httplib::Request& req, httplib::Response& res) {
    // Answered from the ticket cookie the request carried.
    const auto phone = m_store.ticketOwner(ticketOf(req));
    if (!phone) {
        Envelope::send(res, 514, q("登录已失效，请重新登录"));
        return;
    }
    // The url points the client at this service's form route on the passport host.
    Envelope::send(
        res, 0, q("成功"),
        QJsonObject{{"mobile", QString::fromStdString(*phone)},
                    {"url", QString::fromStdString(origin("passport.vexlo.localhost") + "/uimodifypassword/form")}});
}

void AccountService::modifyPasswordForm(const httplib::Request& req, httplib::Response& res) {
    // Where "/uimodifypassword/ui" sends the signed-in user. A new password is set the way the app
    // offers, with an SMS code ("忘记密码"), so no password travels as a plain form field here.
    const auto phone = m_store.ticketOwner(ticketOf(req));
    // Without a valid ticket the page still renders, showing no owner instead of failing; the
    // phone is HTML-escaped before it goes into the markup.
    const std::string who = phone ? SitePage::escaped(*phone) : std::string("未登录");
    SitePage::send(res, "修改登录密码",
                   "<div class=\"head\"><h1>修改登录密码</h1><p id=\"owner\">" + who +
                       "</p></div><div class=\"panel\"><p>在登录页点“忘记密码”，用短信验证码设置新的登录密码。"
                       "沙盒的短信验证码显示在它的输出和 /_sandbox/sms 上。</p></div>"
                       "<p class=\"note\"><a id=\"back\" href=\"" +
                       webBase() + "/personalsafe\">返回安全中心</a></p>",
                   webBase());
}

} // namespace vexlo::sandbox
