/*
 * Builds one product from a JSON object, reading every field as text. The same builder serves both
 * the home reply's "productList" entries and its "newbieProduct".
 */
#include "base/models/ProductModel.h"

#include "base/models/ModelFields.h"

namespace vexlo {

std::shared_ptr<ProductModel> ProductModel::fromJson(const QJsonObject& object) {
    // Numeric fields such as yearRate or minInvestAmount are kept as text, so computing with them
    // means parsing again, for instance with JsonRead::parseNumber, which accepts only a whole
    // number text with optional surrounding blanks. A null or a bool under one of these keys
    // leaves its member empty, and a number becomes its decimal text, so 12.50 becomes "12.5". The
    // table is built once, on the first call, and is keyed for constant-time lookup while fill
    // walks the reply's keys.
    static const ModelFields::FieldTable<ProductModel> table = {
        ModelFields::text("accessUrl", &ProductModel::accessUrl),
        ModelFields::text("createTime", &ProductModel::createTime),
        ModelFields::text("createUser", &ProductModel::createUser),
        ModelFields::text("dueTime", &ProductModel::dueTime),
        ModelFields::text("incrementAmount", &ProductModel::incrementAmount),
        ModelFields::text("interestWay", &ProductModel::interestWay),
        ModelFields::text("interestWayShow", &ProductModel::interestWayShow),
        ModelFields::text("investLimit", &ProductModel::investLimit),
        ModelFields::text("maxInvestAmount", &ProductModel::maxInvestAmount),
        ModelFields::text("maxSaleAmount", &ProductModel::maxSaleAmount),
        ModelFields::text("minInvestAmount", &ProductModel::minInvestAmount),
        ModelFields::text("onSale", &ProductModel::onSale),
        ModelFields::text("orderCount", &ProductModel::orderCount),
        ModelFields::text("pkRegularInvestProduct", &ProductModel::pkRegularInvestProduct),
        ModelFields::text("productCode", &ProductModel::productCode),
        ModelFields::text("productName", &ProductModel::productName),
        ModelFields::text("reinvestAmountThreshold", &ProductModel::reinvestAmountThreshold),
        ModelFields::text("reinvestTimeThreshold", &ProductModel::reinvestTimeThreshold),
        ModelFields::text("remainingInvestmentAmount", &ProductModel::remainingInvestmentAmount),
        ModelFields::text("remainingInvestmentRate", &ProductModel::remainingInvestmentRate),
        ModelFields::text("repaymentType", &ProductModel::repaymentType),
        ModelFields::text("saleTime", &ProductModel::saleTime),
        ModelFields::text("state", &ProductModel::state),
        ModelFields::text("unitInterest", &ProductModel::unitInterest),
        ModelFields::text("updateTime", &ProductModel::updateTime),
        ModelFields::text("updateUser", &ProductModel::updateUser),
        ModelFields::text("valid", &ProductModel::valid),
        ModelFields::text("yearRate", &ProductModel::yearRate),
        ModelFields::text("yearRateShow", &ProductModel::yearRateShow),
    };
    // make_shared value-initialises the model, so every field the reply omits stays an empty
    // string.
    auto model = std::make_shared<ProductModel>();
    ModelFields::fill(*model, object, table);
    return model;
}

} // namespace vexlo
