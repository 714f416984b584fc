#pragma once

#include <QJsonArray>

#include <mutex>
#include <string>

namespace httplib {
struct Request;
}

namespace vexlo::sandbox {

// Every request the sandbox received (its own hooks excepted), for tests to read back.
class RequestLog {
public:
    void record(const httplib::Request& req, const std::string& host);
    QJsonArray entries() const;
    void clear();

private:
    static constexpr int kMaxEntries = 20000;
    mutable std::mutex m_mutex;
    QJsonArray m_entries;
};

} // namespace vexlo::sandbox
