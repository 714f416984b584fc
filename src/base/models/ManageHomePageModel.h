#pragma once

#include "base/models/BannersModel.h"
#include "base/models/NewsModel.h"
#include "base/models/PiaojuLoanMoneyModel.h"
#include "base/models/ProductModel.h"
#include "base/models/ReplyModel.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>

namespace vexlo {

// The home page ("data" of the home request): lists of banners, news and products, the newcomer
// product and the bill-backed loan product. An absent list is empty, an absent single model null.
// Field names are the JSON keys; numbers the service sends for text fields arrive as their decimal text.
class ManageHomePageModel final : public ReplyModel {
public:
    static QString staticClassName() { return QStringLiteral("ManageHomePageModel"); }
    QString className() const override { return staticClassName(); }
    static std::shared_ptr<ManageHomePageModel> fromJson(const QJsonObject& object);

    // Key of each list field to the class of its elements.
    static QHash<QString, QString> objectClassInArray();

    QList<std::shared_ptr<BannersModel>> banners;
    QString cfCreditorCount;
    QString cfCreditorAccessUrl;
    QString cfloanmoneyCount;
    QString cfloanmoneyAccessUrl;
    std::shared_ptr<ProductModel> newbieProduct;
    QList<std::shared_ptr<NewsModel>> newsList;
    QList<std::shared_ptr<ProductModel>> productList;
    std::shared_ptr<PiaojuLoanMoneyModel> piaojuLoanMoney;
};

} // namespace vexlo
