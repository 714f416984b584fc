/*
 * Parses fault rules from hook JSON into a map keyed by exact path and hands them back one request
 * at a time. set checks the types, fills a Fault and replaces any earlier rule for the same path.
 * take returns a copy and counts down a limited rule, and clear drops them all. All three lock one
 * mutex around every map access.
 */
#include "FaultTable.h"

namespace vexlo::sandbox {

bool FaultTable::set(const QJsonObject& faultRule, std::string* error) {
    const QJsonValue path = faultRule.value(QStringLiteral("path"));
    if (!path.isString() || !path.toString().startsWith(QLatin1Char('/'))) {
        *error = "\"path\" must be a text beginning with /";
        return false;
    }
    Fault fault;
    // An absent or null number keeps the field's default; any other non-number fails with its key
    // named in the error.
    auto number = [&](const char* key, int* out) {
        const QJsonValue v = faultRule.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return true;
        if (!v.isDouble()) {
            *error = std::string("\"") + key + "\" must be a number";
            return false;
        }
        *out = v.toInt();
        return true;
    };
    // Returns whether the key was present; the result for contentType is ignored, so an absent
    // type keeps the JSON default.
    auto text = [&](const char* key, std::string* out) {
        const QJsonValue v = faultRule.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return false;
        *out = v.toString().toStdString();
        return true;
    };
    int status = -1;
    if (!number("delayMs", &fault.delayMs) || !number("status", &status) || !number("times", &fault.times) ||
        !number("truncateAt", &fault.truncateAt) || !number("trickleMs", &fault.trickleMs))
        return false;
    auto size = [&](const char* key, double limit, long long* out) {
        const QJsonValue v = faultRule.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return true;
        if (!v.isDouble() || v.toDouble() < 0 || v.toDouble() > limit) {
            *error = std::string("\"") + key + "\" must be a number up to " + std::to_string(limit);
            return false;
        }
        *out = static_cast<long long>(v.toDouble());
        return true;
    };
    // The limit appears in the error through std::to_string of a double, so 1e9 reads as
    // 1000000000.000000.
    if (!size("msgBytes", 1e9, &fault.msgBytes) || !size("gzipBytes", 1e10, &fault.gzipBytes))
        return false;
    const bool hasBody = text("body", &fault.body);
    text("contentType", &fault.contentType);
    const bool redirects = text("location", &fault.location);
    fault.hang = faultRule.value(QStringLiteral("hang")).toBool();
    fault.reset = faultRule.value(QStringLiteral("reset")).toBool();
    fault.chunked = faultRule.value(QStringLiteral("chunked")).toBool();
    // A rule that only delays, hangs or resets leaves answers false, so the route's own reply
    // still goes out, e.g. {"path":"/x","delayMs":500}.
    fault.answers = hasBody || status >= 0 || redirects || fault.raw();
    if (status >= 0)
        fault.status = status;
    else if (redirects)
        fault.status = 302;
    // -1, the default, means until cleared; 0 and any other negative value are rejected after all
    // other fields have been read.
    if (fault.times == 0 || fault.times < -1) {
        *error = "\"times\" must be positive";
        return false;
    }
    std::lock_guard lock(m_mutex);
    m_faults[path.toString().toStdString()] = fault;
    return true;
}

std::optional<FaultTable::Fault> FaultTable::take(const std::string& path) {
    std::lock_guard lock(m_mutex);
    const auto it = m_faults.find(path);
    if (it == m_faults.end())
        return std::nullopt;
    Fault fault = it->second;
    // The copy is taken before the count goes down, so with times 1 the caller sees times 1 and
    // the rule is erased; -1 is never counted down.
    if (it->second.times > 0 && --it->second.times == 0)
        m_faults.erase(it);
    return fault;
}

void FaultTable::clear() {
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

} // namespace vexlo::sandbox
