#pragma once

#include <QJsonObject>

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace vexlo::sandbox {

// Injected misbehaviour per path (any host): a delay, a status with a raw body, a redirect, a hang,
// a connection closed without an answer, a body cut short, a body sent byte by byte, a huge "msg",
// or a small gzip body that expands to a huge one; for a number of requests or until cleared.
class FaultTable {
public:
    struct Fault {
        int delayMs = 0;
        bool hang = false;
        bool reset = false;
        bool answers = false; // status, body or location given: this reply replaces the route's
        int status = 200;
        std::string body;
        std::string contentType = "application/json;charset=UTF-8";
        std::string location;    // sent as "Location" (status 302 unless given)
        int truncateAt = -1;     // >= 0: only that many bytes of the body, then the connection closes
        int trickleMs = 0;       // > 0: the body one byte at a time, this far apart
        long long msgBytes = 0;  // > 0: the body is {"code":1,"msg":<about that many bytes of text>}
        bool chunked = false;    // the body in chunks, with no Content-Length
        long long gzipBytes = 0; // > 0: a gzip body (in chunks) that expands to about that many bytes of JSON
        int times = -1;          // -1: until cleared

        // Written by the sandbox itself rather than by the HTTP library.
        bool raw() const { return truncateAt >= 0 || trickleMs > 0 || msgBytes > 0 || chunked || gzipBytes > 0; }
    };

    // From the hook's JSON; false (with a reason) when it names no path or holds wrong types.
    bool set(const QJsonObject& faultRule, std::string* error);
    // The fault for this request, counting it against "times".
    std::optional<Fault> take(const std::string& path);
    void clear();

private:
    std::mutex m_mutex;
    std::map<std::string, Fault> m_faults;
};

} // namespace vexlo::sandbox
