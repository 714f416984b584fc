#pragma once

#include <QJsonObject>

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace vexlo::sandbox {

// Injected misbehaviour per path (any host): a delay, a status with a raw body, a hang, or a
// connection closed without an answer; for a number of requests or until cleared.
class FaultTable {
public:
    struct Fault {
        int delayMs = 0;
        bool hang = false;
        bool reset = false;
        bool answers = false; // status or body given: this reply replaces the route's
        int status = 200;
        std::string body;
        std::string contentType = "application/json;charset=UTF-8";
        int times = -1; // -1: until cleared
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
