/*
 * Turns JSON values into HTTP replies: send builds the code/msg/data object, sendJson sets the
 * status and JSON content type, and toText gives compact text.
 */
#include "Envelope.h"

#include <httplib.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vexlo::sandbox {

void Envelope::send(httplib::Response& res, int code, const QString& msg, const QJsonValue& data) {
    QJsonObject reply{{QStringLiteral("code"), code}, {QStringLiteral("msg"), msg}};
    if (!data.isUndefined())
        reply.insert(QStringLiteral("data"), data);
    sendJson(res, reply);
}

void Envelope::sendJson(httplib::Response& res, const QJsonValue& value, int status) {
    res.status = status;
    res.set_content(toText(value), "application/json;charset=UTF-8");
}

std::string Envelope::toText(const QJsonValue& value) {
    QJsonDocument doc;
    // A QJsonDocument holds only arrays and objects, so a scalar is wrapped in a one-item array
    // and the brackets are cut off: 5 becomes [5], then 5.
    if (value.isArray())
        doc.setArray(value.toArray());
    else if (value.isObject())
        doc.setObject(value.toObject());
    else
        return value.isNull()
                   ? "null"
                   : QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1).toStdString();
    return doc.toJson(QJsonDocument::Compact).toStdString();
}

} // namespace vexlo::sandbox
