/*
 * Builds one banner from a JSON object of the home reply's "banners" list, reading every field as
 * text through the shared field mapper.
 */
#include "base/models/BannersModel.h"

#include "base/models/ModelFields.h"

namespace vexlo {

std::shared_ptr<BannersModel> BannersModel::fromJson(const QJsonObject& object) {
    // Built once, on the first call, and reused by every later call. Each entry binds a JSON key
    // to a member, so a key the service spells differently leaves its member empty rather than
    // failing.
    static const ModelFields::FieldTable<BannersModel> table = {
        ModelFields::text("createTime", &BannersModel::createTime),
        ModelFields::text("createTimeShow", &BannersModel::createTimeShow),
        ModelFields::text("createUser", &BannersModel::createUser),
        ModelFields::text("imageSrc", &BannersModel::imageSrc),
        ModelFields::text("pageUrl", &BannersModel::pageUrl),
        ModelFields::text("pkBanner", &BannersModel::pkBanner),
        ModelFields::text("pkBannerShow", &BannersModel::pkBannerShow),
        ModelFields::text("state", &BannersModel::state),
        ModelFields::text("text", &BannersModel::text),
        ModelFields::text("type", &BannersModel::type),
        ModelFields::text("updateTime", &BannersModel::updateTime),
        ModelFields::text("updateTimeShow", &BannersModel::updateTimeShow),
        ModelFields::text("updateUser", &BannersModel::updateUser),
        ModelFields::text("valid", &BannersModel::valid),
    };
    auto model = std::make_shared<BannersModel>();
    ModelFields::fill(*model, object, table);
    return model;
}

} // namespace vexlo
