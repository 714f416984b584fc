#pragma once

#include "base/net/BaseApi.h"

namespace vexlo {

// The version record of the web site; success hands a VersionInfoModel.
class VersionInfoApi : public BaseApi {
public:
    VersionInfoApi();

    QString APIName() const override;
    QString modelClassName() const override;
};

} // namespace vexlo
