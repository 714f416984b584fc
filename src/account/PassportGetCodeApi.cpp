/*
 * Builds the request for an SMS code. The constructor sets "rsakeyversion" "1" and "validcodetype"
 * "180". The setters add the encrypted number, the purpose as "codetype" and the text-message
 * choice. After a picture-code demand, they also add the picture code and its key.
 */
#include "account/PassportGetCodeApi.h"

namespace vexlo {

namespace {
const QString kValidcodeTypeKey = QStringLiteral("validcodetype");
const QString kVoiceTypeKey = QStringLiteral("voicetype");
} // namespace

PassportGetCodeApi::PassportGetCodeApi() {
    requestBody().insert(kRsaKeyVersionKey, QStringLiteral("1"));
    requestBody().insert(kValidcodeTypeKey, kValidcodeType);
}

QString PassportGetCodeApi::APIName() const {
    return QStringLiteral("mobile/getcode");
}

void PassportGetCodeApi::setMobile(const QString& mobile) {
    addEncryptedField(QStringLiteral("mobile"), mobile);
}

void PassportGetCodeApi::setCodeType(CodeType type) {
    // The enum value goes out as a decimal string: Login sends "0", Register "1" and Reset "4".
    requestBody().insert(kCodeTypeKey, QString::number(static_cast<int>(type)));
}

void PassportGetCodeApi::setTextMessage() {
    requestBody().insert(kVoiceTypeKey, QStringLiteral("0"));
}

void PassportGetCodeApi::setLoginPictureCode(const QString& validcode, const QString& vcodekey) {
    addField(kValidcodeKey, validcode);
    addField(kVcodeKeyKey, vcodekey);
    // This re-inserts the fixed "180" and never a caller's type, so this path always sends that
    // value.
    requestBody().insert(kValidcodeTypeKey, kValidcodeType);
}

void PassportGetCodeApi::setVaildCode(const QString& validcode, const QString& vcodekey, const QString& vaildcodetype) {
    // Neither the code nor the key is sent unless both are given. The type is still added on its
    // own whenever it is not empty.
    if (!validcode.isEmpty() && !vcodekey.isEmpty()) {
        requestBody().insert(kValidcodeKey, validcode);
        requestBody().insert(kVcodeKeyKey, vcodekey);
    }
    addField(kValidcodeTypeKey, vaildcodetype);
}

void PassportGetCodeApi::setVaildCode(const QString& validcode) {
    addField(kValidcodeKey, validcode);
}

void PassportGetCodeApi::setVcokeKey(const QString& vcodekey) {
    addField(kVcodeKeyKey, vcodekey);
}

} // namespace vexlo
