#include "account/PassportGetCodeApi.h"

namespace vexlo {

PassportGetCodeApi::PassportGetCodeApi() {
    requestBody().insert(kRsaKeyVersionKey, QStringLiteral("1"));
    requestBody().insert(QStringLiteral("validcodetype"), QStringLiteral("180"));
}

QString PassportGetCodeApi::APIName() const {
    return QStringLiteral("mobile/getcode");
}

void PassportGetCodeApi::setMobile(const QString& mobile) {
    addEncryptedField(QStringLiteral("mobile"), mobile);
}

void PassportGetCodeApi::setVaildCode(const QString& validcode, const QString& vcodekey, const QString& vaildcodetype) {
    if (!validcode.isEmpty() && !vcodekey.isEmpty()) {
        requestBody().insert(kValidcodeKey, validcode);
        requestBody().insert(kVcodeKeyKey, vcodekey);
    }
    addField(QStringLiteral("validcodetype"), vaildcodetype);
}

void PassportGetCodeApi::setVaildCode(const QString& validcode) {
    addField(kValidcodeKey, validcode);
}

void PassportGetCodeApi::setVcokeKey(const QString& vcodekey) {
    addField(kVcodeKeyKey, vcodekey);
}

} // namespace vexlo
