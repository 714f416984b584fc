#pragma once

#include "base/net/BaseApi.h"

namespace vexlo {

// The home page data of the app API (GET); success hands a ManageHomePageModel.
class ManageHomePageApi : public BaseApi {
public:
    QString HostString() const override;
    QString APIName() const override;
    int requestType() const override;
    QString modelClassName() const override;
};

} // namespace vexlo
