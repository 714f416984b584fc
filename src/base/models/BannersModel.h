#pragma once

#include "base/models/ReplyModel.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>

namespace vexlo {

// A carousel banner of the home page.
// Field names are the JSON keys; numbers the service sends for text fields arrive as their decimal text.
class BannersModel final : public ReplyModel {
public:
    static QString staticClassName() { return QStringLiteral("BannersModel"); }
    QString className() const override { return staticClassName(); }
    static std::shared_ptr<BannersModel> fromJson(const QJsonObject& object);

    QString createTime;
    QString createTimeShow;
    QString createUser;
    QString imageSrc;
    QString pageUrl;
    QString pkBanner;
    QString pkBannerShow;
    QString state;
    QString text;
    QString type;
    QString updateTime;
    QString updateTimeShow;
    QString updateUser;
    QString valid;
};

} // namespace vexlo
