/*
 * Builds the password-reset request from a phone number, a new password, an SMS code and a token,
 * each added on its own when it is not empty.
 */
#include "account/PassportResetPwd.h"

namespace vexlo {

QString PassportResetPwd::APIName() const {
    return QStringLiteral("mobile/resetpassword");
}

void PassportResetPwd::setMobileNumber(const QString& mobile, const QString& password, const QString& mobileConfirmCode,
                                       const QString& tokencode) {
    // "rsakeyversion" goes out only together with a phone number, never with the encrypted
    // password alone.
    if (!mobile.isEmpty()) {
        requestBody().insert(kRsaKeyVersionKey, QStringLiteral("1"));
        addEncryptedField(QStringLiteral("mobile"), mobile);
    }
    addEncryptedField(QStringLiteral("password"), password);
    addField(QStringLiteral("mobilecode"), mobileConfirmCode);
    addField(QStringLiteral("tokencode"), tokencode);
}

} // namespace vexlo
