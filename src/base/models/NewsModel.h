#pragma once

#include "base/models/ReplyModel.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>

namespace vexlo {

// A news item of the home page ticker. "valide" is the service's spelling.
// Field names are the JSON keys; numbers the service sends for text fields arrive as their decimal text.
class NewsModel final : public ReplyModel {
public:
    static QString staticClassName() { return QStringLiteral("NewsModel"); }
    QString className() const override { return staticClassName(); }
    static std::shared_ptr<NewsModel> fromJson(const QJsonObject& object);

    QString createTime;
    QString createTimeShow;
    QString createUser;
    QString fkNewsTypeCode;
    QString newsContent;
    QString newsSeat;
    QString newsStatus;
    QString newsTitle;
    QString pkCfNews;
    QString pkCfNewsShow;
    QString remark;
    QString updateTime;
    QString updateTimeShow;
    QString updateUser;
    QString valide;
};

} // namespace vexlo
