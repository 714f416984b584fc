/*
 * Builds the home page model from the reply's data object. Lists and single nested models are made
 * through the field mapper by class name, and the four plain fields are read as text.
 */
#include "base/models/ManageHomePageModel.h"

#include "base/models/ModelFields.h"

namespace vexlo {

std::shared_ptr<ManageHomePageModel> ManageHomePageModel::fromJson(const QJsonObject& object) {
    // Banners, news and products come from the modelList entries, where a list element that is not
    // an object, or that builds into another class, is skipped. newbieProduct and piaojuLoanMoney
    // stay null unless their key holds an object.
    static const ModelFields::FieldTable<ManageHomePageModel> table = {
        ModelFields::modelList("banners", &ManageHomePageModel::banners),
        ModelFields::text("cfCreditorCount", &ManageHomePageModel::cfCreditorCount),
        ModelFields::text("cfCreditorAccessUrl", &ManageHomePageModel::cfCreditorAccessUrl),
        ModelFields::text("cfloanmoneyCount", &ManageHomePageModel::cfloanmoneyCount),
        ModelFields::text("cfloanmoneyAccessUrl", &ManageHomePageModel::cfloanmoneyAccessUrl),
        ModelFields::model("newbieProduct", &ManageHomePageModel::newbieProduct),
        ModelFields::modelList("newsList", &ManageHomePageModel::newsList),
        ModelFields::modelList("productList", &ManageHomePageModel::productList),
        ModelFields::model("piaojuLoanMoney", &ManageHomePageModel::piaojuLoanMoney),
    };
    auto model = std::make_shared<ManageHomePageModel>();
    ModelFields::fill(*model, object, table);
    return model;
}

QHash<QString, QString> ManageHomePageModel::objectClassInArray() {
    return {{QStringLiteral("productList"), ProductModel::staticClassName()},
            {QStringLiteral("banners"), BannersModel::staticClassName()},
            {QStringLiteral("newsList"), NewsModel::staticClassName()}};
}

} // namespace vexlo
