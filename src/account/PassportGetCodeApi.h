#pragma once

#include "account/PassportBaseApi.h"

namespace vexlo {

// "mobile/getcode": an SMS code for a phone number ("codetype": 1 registration, 4 reset, 0 SMS login),
// possibly with a picture code.
class PassportGetCodeApi : public PassportBaseApi {
public:
    // What the code is for, sent as "codetype".
    enum class CodeType { Login = 0, Register = 1, Reset = 4 };
    static inline const QString kValidcodeType = QStringLiteral("180");

    PassportGetCodeApi();
    QString APIName() const override;

    void setMobile(const QString& mobile);
    void setCodeType(CodeType type);
    // "voicetype" "0": the SMS-code login asks for a text message, never a call.
    void setTextMessage();
    // The SMS-code login's picture code: "validcode" and "vcodekey" each when given, and
    // "validcodetype" once more.
    void setLoginPictureCode(const QString& validcode, const QString& vcodekey);
    // "validcode" and "vcodekey" together, only when both are given; "validcodetype" whenever given.
    void setVaildCode(const QString& validcode, const QString& vcodekey, const QString& vaildcodetype);
    void setVaildCode(const QString& validcode);
    void setVcokeKey(const QString& vcodekey);
};

} // namespace vexlo
