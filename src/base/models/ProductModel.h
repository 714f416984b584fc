#pragma once

#include "base/models/ReplyModel.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>

namespace vexlo {

// A regular or newcomer product of the home page.
// Field names are the JSON keys; numbers the service sends for text fields arrive as their decimal text.
class ProductModel final : public ReplyModel {
public:
    static QString staticClassName() { return QStringLiteral("ProductModel"); }
    QString className() const override { return staticClassName(); }
    static std::shared_ptr<ProductModel> fromJson(const QJsonObject& object);

    QString accessUrl;
    QString createTime;
    QString createUser;
    QString dueTime;
    QString incrementAmount;
    QString interestWay;
    QString interestWayShow;
    QString investLimit;
    QString maxInvestAmount;
    QString maxSaleAmount;
    QString minInvestAmount;
    QString onSale;
    QString orderCount;
    QString pkRegularInvestProduct;
    QString productCode;
    QString productName;
    QString reinvestAmountThreshold;
    QString reinvestTimeThreshold;
    QString remainingInvestmentAmount;
    QString remainingInvestmentRate;
    QString repaymentType;
    QString saleTime;
    QString state;
    QString unitInterest;
    QString updateTime;
    QString updateUser;
    QString valid;
    QString yearRate;
    QString yearRateShow;
};

} // namespace vexlo
