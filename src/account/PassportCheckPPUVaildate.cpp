/*
 * Checks a stored login ticket with the account service. The constructor adds "source", setPPU
 * sends the ticket as an HTTP header, and FinishWithResultData succeeds only on code 0. The shown
 * code calls no tip or loading box, unlike PassportBaseApi.
 */
#include "account/PassportCheckPPUVaildate.h"

#include "account/PassportBaseApi.h"
#include "platform/core/AppConfig.h"

namespace vexlo {

PassportCheckPPUVaildate::PassportCheckPPUVaildate() {
    requestBody().insert(PassportBaseApi::kSourceKey, PassportBaseApi::kSource);
}

QString PassportCheckPPUVaildate::HostString() const {
    return platform::AppConfig::passportBaseUrl();
}

QString PassportCheckPPUVaildate::APIName() const {
    return QStringLiteral("ppu/validate");
}

void PassportCheckPPUVaildate::setPPU(const QString& ppu) {
    if (!ppu.isEmpty())
        HTTPManager()->setHeader(QStringLiteral("PPU"), ppu);
}

bool PassportCheckPPUVaildate::FinishWithResultData(OperationId operation, const QJsonValue& result) {
    if (!isUsableReply(result)) {
        failWithErrorStr(operation, kServerErrorText);
        return true;
    }
    const QJsonObject reply = result.toObject();
    const std::optional<qint64> code = readCode(reply);
    // A missing code, or one that is not a whole number, also fails and carries whatever "msg" the
    // reply had, possibly empty.
    if (code && *code == 0)
        successWithResultData(operation, QVariant::fromValue(readMsg(reply)));
    else
        failWithErrorStr(operation, readMsg(reply));
    return true;
}

} // namespace vexlo
