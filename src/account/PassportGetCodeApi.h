#pragma once

#include "account/PassportBaseApi.h"

namespace vexlo {

// "mobile/getcode": an SMS code for a phone number ("codetype": 1 registration, 4 reset, 0 SMS login),
// possibly with a picture code.
class PassportGetCodeApi : public PassportBaseApi {
public:
    PassportGetCodeApi();
    QString APIName() const override;

    void setMobile(const QString& mobile);
    // "validcode" and "vcodekey" together, only when both are given; "validcodetype" whenever given.
    void setVaildCode(const QString& validcode, const QString& vcodekey, const QString& vaildcodetype);
    void setVaildCode(const QString& validcode);
    void setVcokeKey(const QString& vcodekey);
};

} // namespace vexlo
