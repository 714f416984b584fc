#pragma once

#include "account/PassportBaseApi.h"

namespace vexlo {

// "mobile/resetpassword": a new password with an SMS code; logs the user in.
class PassportResetPwd : public PassportBaseApi {
public:
    QString APIName() const override;

    // Each field by itself; a phone number brings "rsakeyversion".
    void setMobileNumber(const QString& mobile, const QString& password, const QString& mobileConfirmCode,
                         const QString& tokencode);
};

} // namespace vexlo
