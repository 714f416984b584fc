#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace vexlo::sandbox {

// The sandbox's data: users, tickets, SMS and picture codes, feedback with its pictures, and named
// JSON records (the home data, the version record). One connection guarded by one lock; every
// statement is prepared with bound values.
class Store {
public:
    Store() = default;
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // A file path, or an empty path for a database in memory.
    bool open(const std::string& path, std::string* error);
    void close();

    bool hasUser(const std::string& phone);
    bool createUser(const std::string& phone, const std::string& password);
    bool checkPassword(const std::string& phone, const std::string& password);
    bool setPassword(const std::string& phone, const std::string& password);

    std::string issueTicket(const std::string& phone);
    std::optional<std::string> ticketOwner(const std::string& ppu);
    // The ticket stops being valid; false when it was unknown.
    bool revokeTicket(const std::string& ppu);

    struct SmsCode {
        std::string code;
        std::string token;
    };
    // A new code for (phone, purpose); the token names it in the later request.
    SmsCode issueSmsCode(const std::string& phone, const std::string& purpose);
    // How many codes the phone was sent since the given Unix time.
    int smsCountSince(const std::string& phone, std::int64_t since);
    std::optional<std::string> lastSmsCode(const std::string& phone);
    struct SentSms {
        std::string phone;
        std::string purpose;
        std::string code;
        std::int64_t created = 0;
    };
    // The codes sent last, newest first: what a person trying the service reads in place of a phone.
    std::vector<SentSms> recentSmsCodes(int limit);
    // True when the code and token match an unused code of that phone and purpose, which is then used up.
    bool consumeSmsCode(const std::string& phone, const std::string& purpose, const std::string& code,
                        const std::string& token);

    std::string issuePictureCode(std::string* vcodekey);
    std::optional<std::string> pictureCode(const std::string& vcodekey);
    bool consumePictureCode(const std::string& vcodekey, const std::string& code);

    struct FeedbackRecord {
        std::int64_t id = 0;
        std::string req;
        std::string phone;
        std::string headersJson;
        std::vector<std::string> pictureUrls; // "picUrl1", "picUrl2", ... in that order
    };
    std::int64_t addFeedback(const std::string& req, const std::string& phone, const std::string& headersJson,
                             const std::vector<std::string>& pictureUrls = {});
    std::vector<FeedbackRecord> feedbackRecords();
    std::int64_t addPicture(const std::string& bytes, const std::string& filename);
    std::optional<std::string> picture(std::int64_t id);

    std::optional<std::string> record(const std::string& name);
    bool setRecord(const std::string& name, const std::string& json);

    static std::int64_t now();
    static std::string randomToken(int bytes);
    static std::string randomDigits(int count);

private:
    bool exec(const char* sql, std::string* error = nullptr);

    std::mutex m_mutex;
    sqlite3* m_db = nullptr;
};

} // namespace vexlo::sandbox
