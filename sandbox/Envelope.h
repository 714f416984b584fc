#pragma once

#include <QJsonValue>
#include <QString>

namespace httplib {
struct Response;
}

namespace vexlo::sandbox {

// The service's reply envelope {"code", "msg", "data"} and plain JSON replies.
class Envelope {
public:
    // "data" is left out when undefined.
    static void send(httplib::Response& res, int code, const QString& msg,
                     const QJsonValue& data = QJsonValue(QJsonValue::Undefined));
    static void sendJson(httplib::Response& res, const QJsonValue& value, int status = 200);
    static std::string toText(const QJsonValue& value);
};

} // namespace vexlo::sandbox
