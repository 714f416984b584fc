/*
 * Gives every account-service request the same behaviour. The constructor puts "source" in each
 * body, and startRequest shows the loading box before the base sends. requestSuccess ends the busy
 * state and hides the box. For a body that is not JSON but decodes as an image, it opens the
 * picture-code popup before the base handles the reply. FinishWithResultData then reads the
 * envelope, shows "msg" as a tip and maps "code" through outcomeOf to the success or failure
 * callback.
 */
#include "account/PassportBaseApi.h"

#include "account/CallActivityView.h"
#include "base/crypto/KZExtensionEncryption.h"
#include "base/uikit/ShowTipManager.h"
#include "platform/core/AppConfig.h"
#include "platform/ui/AppWindow.h"
#include "platform/ui/ViewTags.h"

#include <QImage>
#include <QLoggingCategory>
#include <QPixmap>

Q_DECLARE_LOGGING_CATEGORY(lcAccount)

namespace vexlo {

// Any code not in the table, for example 784, gives None, and then neither callback runs. 785
// (kPictureCodeRequired) gives Fail, so the failure callback receives the reply's msg.
PassportBaseApi::Outcome PassportBaseApi::outcomeOf(qint64 code) {
    switch (code) {
    case 0:
        return Outcome::Success;
    case -1:
    case 1:
    case 2:
    case 3:
    case 5:
    case 514:
    case 530:
    case 769:
    case 772:
    case kPictureCodeRequired:
    case 786:
    case 801:
        return Outcome::Fail;
    default:
        return Outcome::None;
    }
}

PassportBaseApi::PassportBaseApi() {
    requestBody().insert(kSourceKey, kSource);
}

QString PassportBaseApi::HostString() const {
    return platform::AppConfig::passportBaseUrl();
}

// An empty value is dropped, so no empty key is ever sent.
void PassportBaseApi::addField(const QString& key, const QString& value) {
    if (!value.isEmpty())
        requestBody().insert(key, value);
}

void PassportBaseApi::addEncryptedField(const QString& key, const QString& value) {
    if (value.isEmpty())
        return;
    // When encryption yields nothing, the key is absent from the body and only a debug line
    // records it; the plain value is never sent instead.
    if (const std::optional<QString> encrypted = KZExtension::encryption(value))
        requestBody().insert(key, *encrypted);
    else
        qCDebug(lcAccount) << "field left out, it cannot be encrypted:" << key;
}

void PassportBaseApi::startRequest() {
    ShowTipManager::showPassportLoadingInKeyWindow();
    BaseApi::startRequest();
}

void PassportBaseApi::requestSuccess(OperationId operation, const QByteArray& body) {
    // Finish runs here, once; the base's success path sees the exchange ended already.
    if (isRequesting())
        setIsRequesting(false);
    // keyWindow can be null; then the loading box is not hidden and no picture popup opens.
    QWidget* window = platform::AppWindow::keyWindow();
    if (window)
        ShowTipManager::hideLoadingAsynInCurrentView(window);
    QImage picture;
    // A JSON reply never reads as an image; only a body that is not JSON is tried.
    if (!body.isEmpty() && parseJson(body).isUndefined())
        picture = QImage::fromData(body);
    if (!picture.isNull() && window)
        CallActivityView::showVerificationcodeInView(window, QPixmap::fromImage(picture));
    BaseApi::requestSuccess(operation, body);
}

bool PassportBaseApi::FinishWithResultData(OperationId operation, const QJsonValue& result) {
    const QJsonObject reply = result.toObject();
    const QString msg = readMsg(reply);
    // Login variants show the tip even when the envelope then proves unusable, and never for "成功".
    // Other requests show any non-empty msg, but only after the envelope check passes.
    if (isLoginVariant() && !msg.isEmpty() && msg != kSuccessMsg)
        ShowTipManager::showTip(msg);
    // Lists and single values are no envelope either.
    if (!isUsableReply(result)) {
        failWithErrorStr(operation, kServerErrorText);
        return true;
    }
    if (!isLoginVariant() && !msg.isEmpty())
        ShowTipManager::showTip(msg);
    const std::optional<qint64> code = readCode(reply);
    if (!code) {
        qCDebug(lcAccount) << "reply code is not a whole number";
        failWithErrorStr(operation, kServerErrorText);
        return true;
    }
    qCDebug(lcAccount) << "reply code" << *code;
    switch (outcomeOf(*code)) {
    case Outcome::Success:
        successWithResultData(operation, QVariant::fromValue(msg));
        break;
    case Outcome::Fail:
        failWithErrorStr(operation, msg);
        break;
    // None still returns true, so the reply counts as handled even though no callback fires.
    case Outcome::None:
        break;
    }
    return true;
}

} // namespace vexlo
