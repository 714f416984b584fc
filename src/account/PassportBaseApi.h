#pragma once

#include "base/net/BaseApi.h"

namespace vexlo {

// The base of the account service's requests: every one carries "source", a small loading box sits
// on the key window while one runs, the service's result codes decide success and failure by their
// own table, the service's message is shown as a tip by the request itself, and a picture reply (a
// picture code) opens the picture-code popup.
//
// The success callback receives the reply's "msg"; callers read "data" from resultDict().
class PassportBaseApi : public BaseApi {
public:
    static inline const QString kSourceKey = QStringLiteral("source");
    static inline const QString kSource = QStringLiteral("vexlo-ios");
    static inline const QString kRsaKeyVersionKey = QStringLiteral("rsakeyversion");
    static inline const QString kVcodeKeyKey = QStringLiteral("vcodekey");
    static inline const QString kValidcodeKey = QStringLiteral("validcode");
    static inline const QString kCodeTypeKey = QStringLiteral("codetype");
    static inline const QString kSuccessMsg = QStringLiteral("成功");
    static constexpr qint64 kPictureCodeRequired = 785;

    // What a result code means to the callbacks.
    enum class Outcome { Success, Fail, None };
    static Outcome outcomeOf(qint64 code);

    PassportBaseApi();

    QString HostString() const override;
    void startRequest() override;
    void requestSuccess(OperationId operation, const QByteArray& body) override;
    bool FinishWithResultData(OperationId operation, const QJsonValue& result) override;

protected:
    // The password and SMS-code logins: the tip comes first and never says "成功".
    virtual bool isLoginVariant() const { return false; }
    // Adds the field when the value is not empty.
    void addField(const QString& key, const QString& value);
    // Adds the encrypted value when the value is not empty and can be encrypted.
    void addEncryptedField(const QString& key, const QString& value);
};

} // namespace vexlo
