/*
 * Builds the registration request: "rsakeyversion" "1" from the constructor, then the phone number
 * and password encrypted and the SMS code and token as typed.
 */
#include "account/PassportRegisterApi.h"

namespace vexlo {

PassportRegisterApi::PassportRegisterApi() {
    requestBody().insert(kRsaKeyVersionKey, QStringLiteral("1"));
}

QString PassportRegisterApi::APIName() const {
    return QStringLiteral("mobile/doreg");
}

void PassportRegisterApi::setMobile(const QString& mobile, const QString& mobileCode, const QString& passWord,
                                    const QString& tokenCode) {
    // If any of the four is empty, none is added, and the body holds only "source" and
    // "rsakeyversion".
    if (mobile.isEmpty() || mobileCode.isEmpty() || passWord.isEmpty() || tokenCode.isEmpty())
        return;
    addEncryptedField(QStringLiteral("mobile"), mobile);
    addField(QStringLiteral("mobilecode"), mobileCode);
    addEncryptedField(QStringLiteral("password"), passWord);
    addField(QStringLiteral("tokencode"), tokenCode);
}

} // namespace vexlo
