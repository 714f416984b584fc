/*
 * Fixes the request's path and model class, and puts appType "1" into the request body at
 * construction.
 */
#include "base/net/VersionInfoApi.h"

namespace vexlo {

VersionInfoApi::VersionInfoApi() {
    requestBody().insert(QStringLiteral("appType"), QStringLiteral("1"));
}

QString VersionInfoApi::APIName() const {
    return QStringLiteral("/api/lastVersion");
}

QString VersionInfoApi::modelClassName() const {
    return QStringLiteral("VersionInfoModel");
}

} // namespace vexlo
