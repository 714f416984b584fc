#pragma once

#include "account/PassportBaseApi.h"

namespace vexlo {

// "mobile/doreg": a new account from a phone number, its SMS code and a password.
class PassportRegisterApi : public PassportBaseApi {
public:
    PassportRegisterApi();
    QString APIName() const override;

    // All four or none of them.
    void setMobile(const QString& mobile, const QString& mobileCode, const QString& passWord, const QString& tokenCode);
};

} // namespace vexlo
