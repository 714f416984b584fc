#pragma once

#include "base/models/ReplyModel.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>

namespace vexlo {

// The bill-backed loan product of the home page. "ret_peroid" is the service's spelling; "tagList"
// stays JSON (objects with "img" and "text"): read it with JsonRead.
// Field names are the JSON keys; numbers the service sends for text fields arrive as their decimal text.
class PiaojuLoanMoneyModel final : public ReplyModel {
public:
    static QString staticClassName() { return QStringLiteral("PiaojuLoanMoneyModel"); }
    QString className() const override { return staticClassName(); }
    static std::shared_ptr<PiaojuLoanMoneyModel> fromJson(const QJsonObject& object);

    QString consumer_level;
    QString desc;
    QString due_time;
    QString investCount;
    QString lastTime;
    QString listUrl;
    QString loan_channel_name;
    QString loan_money;
    QString loan_money_code;
    QString loan_money_name;
    QString loan_money_zheng;
    QString loan_rate;
    QString maxPayMoney;
    QString re_pay_type;
    QString remainState;
    QString remain_money;
    QString ret_peroid;
    QString state;
    QJsonArray tagList;
    QString url;
    QString unit;
};

} // namespace vexlo
