#pragma once

#include "base/models/ReplyModel.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>

namespace vexlo {

// The version record ("data" of the web site's version request).
// Field names are the JSON keys; numbers the service sends for text fields arrive as their decimal text.
class VersionInfoModel final : public ReplyModel {
public:
    static QString staticClassName() { return QStringLiteral("VersionInfoModel"); }
    QString className() const override { return staticClassName(); }
    static std::shared_ptr<VersionInfoModel> fromJson(const QJsonObject& object);

    qint64 appType = 0;
    QString appVersionCode;
    double createTime = 0;
    qint64 createUser = 0;
    QString downloadUrl;
    QString gradeUrl;
    QString minAppVersionCode;
    qint64 pkAppVersion = 0;
    double updateTime = 0;
    qint64 updateUser = 0;
};

} // namespace vexlo
