/*
 * Keeps the sandbox's state in SQLite: users with salted PBKDF2 digests, tickets, SMS and picture
 * codes, feedback with its pictures, uploaded pictures, and named JSON records. open() must
 * succeed before any other call. It opens the file, or memory for an empty path, and creates any
 * tables that are missing. Each public method takes m_mutex around its statements, and hashing
 * runs outside the lock so a slow digest does not hold up other requests. The Statement helper
 * binds every value by position, and random tokens and digits come from OpenSSL's generator.
 */
#include "Store.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <sqlite3.h>

#include <chrono>
#include <vector>

namespace vexlo::sandbox {
namespace {

// PBKDF2-HMAC-SHA256 work factor for password digests; changing it makes every stored digest fail
// to match.
constexpr int kPbkdf2Iterations = 20000;
constexpr int kSaltBytes = 16;
constexpr int kDigestBytes = 32;

const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS users(phone TEXT PRIMARY KEY, salt BLOB NOT NULL, digest BLOB NOT NULL,
    created INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS tickets(ppu TEXT PRIMARY KEY, phone TEXT NOT NULL, created INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS sms_codes(id INTEGER PRIMARY KEY, phone TEXT NOT NULL, purpose TEXT NOT NULL,
    code TEXT NOT NULL, token TEXT NOT NULL, created INTEGER NOT NULL, used INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS picture_codes(vcodekey TEXT PRIMARY KEY, code TEXT NOT NULL, created INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS feedback(id INTEGER PRIMARY KEY, req TEXT NOT NULL, phone TEXT NOT NULL,
    headers TEXT NOT NULL, created INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS feedback_pictures(feedback INTEGER NOT NULL, position INTEGER NOT NULL,
    url TEXT NOT NULL, PRIMARY KEY(feedback, position));
CREATE TABLE IF NOT EXISTS pictures(id INTEGER PRIMARY KEY, data BLOB NOT NULL, filename TEXT NOT NULL,
    created INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS records(name TEXT PRIMARY KEY, json TEXT NOT NULL);
)sql";

// One prepared statement; values are only ever bound, never spliced into the SQL text.
class Statement {
public:
    // A failed prepare leaves m_stmt null, and step() then reports SQLITE_ERROR instead of calling
    // into SQLite.
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return m_stmt != nullptr; }
    // Each bind takes the next parameter slot, so calls must follow the order of the ? marks in
    // the SQL. SQLITE_TRANSIENT makes SQLite keep its own copy, because the strings may not
    // outlive the call.
    Statement& bind(const std::string& text) {
        sqlite3_bind_text(m_stmt, ++m_index, text.data(), int(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bindBlob(const std::string& bytes) {
        sqlite3_bind_blob(m_stmt, ++m_index, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(std::int64_t value) {
        sqlite3_bind_int64(m_stmt, ++m_index, value);
        return *this;
    }
    // SQLITE_ROW or SQLITE_DONE; anything else is an error.
    int step() { return m_stmt ? sqlite3_step(m_stmt) : SQLITE_ERROR; }
    bool run() { return step() == SQLITE_DONE; }
    // Read as a blob so text and blob columns alike come back with their exact bytes, embedded
    // NULs included; a NULL column gives an empty string.
    std::string text(int column) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_blob(m_stmt, column));
        return p ? std::string(p, size_t(sqlite3_column_bytes(m_stmt, column))) : std::string();
    }
    std::int64_t integer(int column) const { return sqlite3_column_int64(m_stmt, column); }

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_index = 0;
};

// 32-byte PBKDF2-HMAC-SHA256 digest of the password with the given salt.
std::string digestOf(const std::string& password, const std::string& salt) {
    std::string digest(kDigestBytes, '\0');
    PKCS5_PBKDF2_HMAC(password.data(), int(password.size()), reinterpret_cast<const unsigned char*>(salt.data()),
                      int(salt.size()), kPbkdf2Iterations, EVP_sha256(), kDigestBytes,
                      reinterpret_cast<unsigned char*>(digest.data()));
    return digest;
}

std::string randomBytes(int count) {
    std::string bytes(size_t(count), '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), count);
    return bytes;
}

} // namespace

Store::~Store() {
    close();
}

bool Store::open(const std::string& path, std::string* error) {
    std::lock_guard lock(m_mutex);
    const std::string name = path.empty() ? std::string(":memory:") : path;
    // SQLITE_OPEN_FULLMUTEX makes SQLite serialise its own use of the connection as well. A failed
    // open can still hand back a handle, which is read for the message and then closed.
    if (sqlite3_open_v2(name.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        if (error)
            *error = m_db ? sqlite3_errmsg(m_db) : "cannot open the database";
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    // Waits up to 5 seconds for a lock held by another connection before failing. WAL lets readers
    // run while a write is in progress.
    sqlite3_busy_timeout(m_db, 5000);
    return exec("PRAGMA journal_mode=WAL;", error) && exec(kSchema, error);
}

void Store::close() {
    std::lock_guard lock(m_mutex);
    if (m_db) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

// Runs with m_mutex already held by open(), so it takes no lock itself.
bool Store::exec(const char* sql, std::string* error) {
    char* message = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK && error)
        *error = message ? message : "sqlite error";
    sqlite3_free(message);
    return rc == SQLITE_OK;
}

bool Store::hasUser(const std::string& phone) {
    std::lock_guard lock(m_mutex);
    Statement q(m_db, "SELECT 1 FROM users WHERE phone = ?");
    return q.bind(phone).step() == SQLITE_ROW;
}

bool Store::createUser(const std::string& phone, const std::string& password) {
    // Salt and digest are made before the lock. An existing phone fails the insert on its primary
    // key, and false comes back.
    const std::string salt = randomBytes(kSaltBytes);
    const std::string digest = digestOf(password, salt);
    std::lock_guard lock(m_mutex);
    Statement q(m_db, "INSERT INTO users(phone, salt, digest, created) VALUES(?, ?, ?, ?)");
    return q.bind(phone).bindBlob(salt).bindBlob(digest).bind(now()).run();
}

bool Store::checkPassword(const std::string& phone, const std::string& password) {
    // Only the row read runs under the lock; the digest work runs after it is released.
    std::string salt, digest;
    {
        std::lock_guard lock(m_mutex);
        Statement q(m_db, "SELECT salt, digest FROM users WHERE phone = ?");
        if (q.bind(phone).step() != SQLITE_ROW)
            return false;
        salt = q.text(0);
        digest = q.text(1);
    }
    const std::string given = digestOf(password, salt);
    // CRYPTO_memcmp takes the same time whatever bytes differ, so response timing does not reveal
    // how much of a digest matched.
    return given.size() == digest.size() && CRYPTO_memcmp(given.data(), digest.data(), given.size()) == 0;
}

bool Store::setPassword(const std::string& phone, const std::string& password) {
    const std::string salt = randomBytes(kSaltBytes);
    const std::string digest = digestOf(password, salt);
    std::lock_guard lock(m_mutex);
    Statement q(m_db, "UPDATE users SET salt = ?, digest = ? WHERE phone = ?");
    // False unless exactly one row changed, so an unknown phone reports failure.
    return q.bindBlob(salt).bindBlob(digest).bind(phone).run() && sqlite3_changes(m_db) == 1;
}

std::string Store::issueTicket(const std::string& phone) {
    // 24 random bytes give a 24-character ticket. An empty string comes back if the insert fails.
    const std::string ppu = randomToken(24);
    std::lock_guard lock(m_mutex);
    Statement q(m_db, "INSERT INTO tickets(ppu, phone, created) VALUES(?, ?, ?)");
    return q.bind(ppu).bind(phone).bind(now()).run() ? ppu : std::string();
}

std::optional<std::string> Store::ticketOwner(const std::string& ppu) {
    // An empty ticket never matches an owner and is refused before the query.
    if (ppu.empty())
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    Statement q(m_db, "SELECT phone FROM tickets WHERE ppu = ?");
    if (q.bind(ppu).step() != SQLITE_ROW)
        return std::nullopt;
    return q.text(0);
}

bool Store::revokeTicket(const std::string& ppu) {
    if (ppu.empty())
        return false;
    std::lock_guard lock(m_mutex);
    Statement q(m_db, "DELETE FROM tickets WHERE ppu = ?");
    // True only when a row was actually deleted; an unknown or already revoked ticket gives false.
    return q.bind(ppu).run() && sqlite3_changes(m_db) > 0;
}

Store::SmsCode Store::issueSmsCode(const std::string& phone, const std::string& purpose) {
    // A 6-digit code plus a 12-character token; a consuming request must present both.
    SmsCode sms{randomDigits(6), randomToken(12)};
    std::lock_guard lock(m_mutex);
    Statement q(m_db, "INSERT INTO sms_codes(phone, purpose, code, token, created) VALUES(?, ?, ?, ?, ?)");
    q.bind(phone).bind(purpose).bind(sms.code).bind(sms.token).bind(now()).run();
    return sms;
}

int Store::smsCountSince(const std::string& phone, std::int64_t since) {
    std::lock_guard lock(m_mutex);
    Statement q(m_db, "SELECT COUNT(*) FROM sms_codes WHERE phone = ? AND created >= ?");
    return q.bind(phone).bind(since).step() == SQLITE_ROW ? int(q.integer(0)) : 0;
}

std::optional<std::string> Store::lastSmsCode(const std::string& phone) {
    std::lock_guard lock(m_mutex);
    // The highest id is the most recent code, whatever its purpose.
    Statement q(m_db, "SELECT code FROM sms_codes WHERE phone = ? ORDER BY id DESC LIMIT 1");
    if (q.bind(phone).step() != SQLITE_ROW)
        return std::nullopt;
    return q.text(0);
}

std::vector<Store::SentSms> Store::recentSmsCodes(int limit) {
    std::lock_guard lock(m_mutex);
    // Newest first, at most limit rows.
    Statement q(m_db, "SELECT phone, purpose, code, created FROM sms_codes ORDER BY id DESC LIMIT ?");
    q.bind(std::int64_t(limit));
    std::vector<SentSms> sent;
    while (q.step() == SQLITE_ROW)
        sent.push_back({q.text(0), q.text(1), q.text(2), q.integer(3)});
    return sent;
}

bool Store::consumeSmsCode(const std::string& phone, const std::string& purpose, const std::string& code,
                           const std::string& token) {
    std::lock_guard lock(m_mutex);
    // used = 0 in the condition makes each code good once: a second consume of the same code
    // changes no row and returns false.
    Statement q(m_db, "UPDATE sms_codes SET used = 1 WHERE phone = ? AND purpose = ? AND code = ? AND token = ? "
                      "AND used = 0");
    return q.bind(phone).bind(purpose).bind(code).bind(token).run() && sqlite3_changes(m_db) > 0;
}

std::string Store::issuePictureCode(std::string* vcodekey) {
    const std::string key = randomToken(12);
    const std::string code = randomDigits(4);
    std::lock_guard lock(m_mutex);
    Statement q(m_db, "INSERT INTO picture_codes(vcodekey, code, created) VALUES(?, ?, ?)");
    q.bind(key).bind(code).bind(now()).run();
    *vcodekey = key;
    return code;
}

std::optional<std::string> Store::pictureCode(const std::string& vcodekey) {
    std::lock_guard lock(m_mutex);
    Statement q(m_db, "SELECT code FROM picture_codes WHERE vcodekey = ?");
    if (q.bind(vcodekey).step() != SQLITE_ROW)
        return std::nullopt;
    return q.text(0);
}

bool Store::consumePictureCode(const std::string& vcodekey, const std::string& code) {
    std::lock_guard lock(m_mutex);
    // A matching code is deleted, so it works once; a wrong guess leaves it in place.
    Statement q(m_db, "DELETE FROM picture_codes WHERE vcodekey = ? AND code = ?");
    return q.bind(vcodekey).bind(code).run() && sqlite3_changes(m_db) > 0;
}

std::int64_t Store::addFeedback(const std::string& req, const std::string& phone, const std::string& headersJson,
                                const std::vector<std::string>& pictureUrls) {
    std::lock_guard lock(m_mutex);
    Statement q(m_db, "INSERT INTO feedback(req, phone, headers, created) VALUES(?, ?, ?, ?)");
    if (!q.bind(req).bind(phone).bind(headersJson).bind(now()).run())
        return -1;
    // Rowid of the feedback row, taken before the picture inserts replace it. Pictures are
    // numbered from 1 in list order.
    const std::int64_t id = sqlite3_last_insert_rowid(m_db);
    for (size_t i = 0; i < pictureUrls.size(); ++i) {
        Statement p(m_db, "INSERT INTO feedback_pictures(feedback, position, url) VALUES(?, ?, ?)");
        p.bind(id).bind(std::int64_t(i + 1)).bind(pictureUrls[i]).run();
    }
    return id;
}

std::vector<Store::FeedbackRecord> Store::feedbackRecords() {
    std::lock_guard lock(m_mutex);
    std::vector<FeedbackRecord> records;
    // Collects all feedback rows first, then loads each one's pictures with a second statement
    // while the lock is still held.
    Statement q(m_db, "SELECT id, req, phone, headers FROM feedback ORDER BY id");
    while (q.step() == SQLITE_ROW)
        records.push_back({q.integer(0), q.text(1), q.text(2), q.text(3), {}});
    for (FeedbackRecord& record : records) {
        Statement p(m_db, "SELECT url FROM feedback_pictures WHERE feedback = ? ORDER BY position");
        p.bind(record.id);
        while (p.step() == SQLITE_ROW)
            record.pictureUrls.push_back(p.text(0));
    }
    return records;
}

std::int64_t Store::addPicture(const std::string& bytes, const std::string& filename) {
    std::lock_guard lock(m_mutex);
    Statement q(m_db, "INSERT INTO pictures(data, filename, created) VALUES(?, ?, ?)");
    // The new row's id, or -1 when the insert fails.
    return q.bindBlob(bytes).bind(filename).bind(now()).run() ? sqlite3_last_insert_rowid(m_db) : -1;
}

std::optional<std::string> Store::picture(std::int64_t id) {
    std::lock_guard lock(m_mutex);
    Statement q(m_db, "SELECT data FROM pictures WHERE id = ?");
    if (q.bind(id).step() != SQLITE_ROW)
        return std::nullopt;
    return q.text(0);
}

std::optional<std::string> Store::record(const std::string& name) {
    std::lock_guard lock(m_mutex);
    Statement q(m_db, "SELECT json FROM records WHERE name = ?");
    if (q.bind(name).step() != SQLITE_ROW)
        return std::nullopt;
    return q.text(0);
}

bool Store::setRecord(const std::string& name, const std::string& json) {
    std::lock_guard lock(m_mutex);
    // Upsert: a new name is inserted and an existing one has its json replaced.
    Statement q(m_db, "INSERT INTO records(name, json) VALUES(?, ?) ON CONFLICT(name) DO UPDATE SET json = "
                      "excluded.json");
    return q.bind(name).bind(json).run();
}

// Seconds since the Unix epoch, as stored in every created column.
std::int64_t Store::now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string Store::randomToken(int bytes) {
    // 64 characters, so the low 6 bits of each random byte pick one without bias; a token of n
    // bytes is n characters long.
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    const std::string raw = randomBytes(bytes);
    std::string token;
    for (unsigned char c : raw)
        token += kAlphabet[c & 63];
    return token;
}

std::string Store::randomDigits(int count) {
    std::string digits;
    while (int(digits.size()) < count) {
        const auto c = static_cast<unsigned char>(randomBytes(1)[0]);
        // 250 is the largest multiple of 10 not above 256. Bytes 250 to 255 are redrawn, so each
        // digit has exactly 25 byte values behind it.
        if (c < 250) // keeps the digits uniform
            digits += char('0' + c % 10);
    }
    return digits;
}

} // namespace vexlo::sandbox
