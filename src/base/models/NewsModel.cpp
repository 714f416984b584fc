/*
 * Builds one news item of the home reply's "newsList" from its JSON object, reading every field as
 * text.
 */
#include "base/models/NewsModel.h"

#include "base/models/ModelFields.h"

namespace vexlo {

std::shared_ptr<NewsModel> NewsModel::fromJson(const QJsonObject& object) {
    // Keys must match the service exactly, including "valide". fill ignores any reply key missing
    // from this table, and a listed key the reply lacks leaves its member empty. The table is
    // built on the first call only.
    static const ModelFields::FieldTable<NewsModel> table = {
        ModelFields::text("createTime", &NewsModel::createTime),
        ModelFields::text("createTimeShow", &NewsModel::createTimeShow),
        ModelFields::text("createUser", &NewsModel::createUser),
        ModelFields::text("fkNewsTypeCode", &NewsModel::fkNewsTypeCode),
        ModelFields::text("newsContent", &NewsModel::newsContent),
        ModelFields::text("newsSeat", &NewsModel::newsSeat),
        ModelFields::text("newsStatus", &NewsModel::newsStatus),
        ModelFields::text("newsTitle", &NewsModel::newsTitle),
        ModelFields::text("pkCfNews", &NewsModel::pkCfNews),
        ModelFields::text("pkCfNewsShow", &NewsModel::pkCfNewsShow),
        ModelFields::text("remark", &NewsModel::remark),
        ModelFields::text("updateTime", &NewsModel::updateTime),
        ModelFields::text("updateTimeShow", &NewsModel::updateTimeShow),
        ModelFields::text("updateUser", &NewsModel::updateUser),
        ModelFields::text("valide", &NewsModel::valide),
    };
    auto model = std::make_shared<NewsModel>();
    ModelFields::fill(*model, object, table);
    return model;
}

} // namespace vexlo
