/*
 * Sends a feedback record to the app API and reads the reply itself. HTTPManager() sets up the
 * client again on each call, and sendExchange calls it for every send. FinishWithResultData()
 * replaces the base envelope reading, so success carries the reply's msg text.
 */
#include "base/net/FeedbackAddApi.h"

#include "base/net/RequestUi.h"
#include "base/session/UserInfoModel.h"
#include "platform/core/AppConfig.h"
#include "platform/core/DeviceInfo.h"

namespace vexlo {

using platform::DeviceInfo;

QString FeedbackAddApi::APIName() const {
    return QStringLiteral("/api/feedback/add");
}

platform::HttpClient* FeedbackAddApi::HTTPManager() {
    platform::HttpClient* http = CheckLoginApi::HTTPManager();
    http->setAcceptedContentTypes({QStringLiteral("text/html"), QStringLiteral("application/json")});
    // sendExchange copies this into m_requireJson and switches the client's own check off, so
    // requestSuccess fails a non-empty reply that is not a JSON object or list.
    http->setRequireJson(true);
    http->setPostEncoding(platform::HttpClient::PostEncoding::UrlQuery);
    http->setHeader(QStringLiteral("channelId"), QStringLiteral("AppStore"));
    http->setHeader(QStringLiteral("clientType"), QStringLiteral("1"));
    http->setHeader(QStringLiteral("version"), platform::AppConfig::appVersion());
    http->setHeader(QStringLiteral("osVersion"), DeviceInfo::systemVersion());
    http->setHeader(QStringLiteral("deviceId"), DeviceInfo::deviceIdentifier());
    // Logged out: no header at all.
    const QString ticket = UserInfoModel::defaultUser()->userPPU();
    // isEmpty covers both null and empty, so an empty stored ticket removes the header, unlike
    // setPPU, which sends an empty text.
    if (ticket.isEmpty())
        http->removeHeader(kPpuHeader);
    else
        http->setHeader(kPpuHeader, ticket);
    http->setHeader(QStringLiteral("brand"), DeviceInfo::modelName(DeviceInfo::modelIdentifier()));
    return http;
}

bool FeedbackAddApi::FinishWithResultData(OperationId operation, const QJsonValue& result) {
    if (!isUsableReply(result)) {
        failWithErrorStr(operation, kServerErrorText);
        return true;
    }
    const QJsonObject reply = result.toObject();
    const QString msg = readMsg(reply);
    const std::optional<qint64> code = readCode(reply);
    // readCode takes an absent or null code as 0, so a reply with no code counts as a success.
    if (code && *code == 0) {
        // An absent or non-text msg is null and is handed on as an invalid QVariant.
        successWithResultData(operation, msg.isNull() ? QVariant() : QVariant(msg));
        return true;
    }
    if (!msg.isEmpty())
        RequestUi::showTip(msg);
    // Any other whole-number code, for example 2, only shows the tip and no callback runs; finish
    // has already run in requestSuccess before this hook.
    if (!code) {
        // A code that is no number is no success either.
        failWithErrorStr(operation, msg.isEmpty() ? kServerErrorText : msg);
    } else if (*code == 1 || *code == 999 || *code == 9999) {
        failWithErrorStr(operation, msg);
    }
    return true;
}

} // namespace vexlo
