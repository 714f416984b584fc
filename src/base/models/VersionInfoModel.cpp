/*
 * Builds a VersionInfoModel from the version reply's object through a table that binds each JSON
 * key to a member and to the reader for its kind: integer, text or real.
 */
#include "base/models/VersionInfoModel.h"

#include "base/models/ModelFields.h"

namespace vexlo {

std::shared_ptr<VersionInfoModel> VersionInfoModel::fromJson(const QJsonObject& object) {
    // Static, so the table is built on the first call and shared by every later one; only the
    // listed keys are read into the model.
    static const ModelFields::FieldTable<VersionInfoModel> table = {
        ModelFields::integer("appType", &VersionInfoModel::appType),
        ModelFields::text("appVersionCode", &VersionInfoModel::appVersionCode),
        ModelFields::real("createTime", &VersionInfoModel::createTime),
        ModelFields::integer("createUser", &VersionInfoModel::createUser),
        ModelFields::text("downloadUrl", &VersionInfoModel::downloadUrl),
        ModelFields::text("gradeUrl", &VersionInfoModel::gradeUrl),
        ModelFields::text("minAppVersionCode", &VersionInfoModel::minAppVersionCode),
        ModelFields::integer("pkAppVersion", &VersionInfoModel::pkAppVersion),
        ModelFields::real("updateTime", &VersionInfoModel::updateTime),
        ModelFields::integer("updateUser", &VersionInfoModel::updateUser),
    };
    auto model = std::make_shared<VersionInfoModel>();
    ModelFields::fill(*model, object, table);
    return model;
}

} // namespace vexlo
