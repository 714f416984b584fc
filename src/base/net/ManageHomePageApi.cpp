/*
 * Fetches the home page data from the app API with a GET and lets the base map its data to a
 * ManageHomePageModel by class name.
 */
#include "base/net/ManageHomePageApi.h"

#include "platform/core/AppConfig.h"

namespace vexlo {

QString ManageHomePageApi::HostString() const {
    return platform::AppConfig::appApiBaseUrl();
}

QString ManageHomePageApi::APIName() const {
    return QStringLiteral("/api/cfloanmoney/show");
}

int ManageHomePageApi::requestType() const {
    return kGet;
}

QString ManageHomePageApi::modelClassName() const {
    return QStringLiteral("ManageHomePageModel");
}

} // namespace vexlo
