#pragma once

#include "base/net/BaseApi.h"

namespace vexlo {

// The ticket check made at launch: "ppu/validate" on the account service with the ticket as the
// "PPU" header. "code" 0 is success (with "msg"), every other code and an empty reply a failure.
// No tip, no overlay.
class PassportCheckPPUVaildate : public BaseApi {
public:
    PassportCheckPPUVaildate();

    QString HostString() const override;
    QString APIName() const override;
    bool FinishWithResultData(OperationId operation, const QJsonValue& result) override;

    // An empty text sends no header.
    void setPPU(const QString& ppu);
};

} // namespace vexlo
