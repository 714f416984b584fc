#pragma once

#include "account/PassportBaseApi.h"

namespace vexlo {

// "validcode/get" (GET): the picture of a picture code, named by its key. Its reply, a picture, opens
// the picture-code popup (PassportBaseApi).
class PassportBitMapApi : public PassportBaseApi {
public:
    QString APIName() const override;
    QString requestUrl() const override;
    int requestType() const override;

    QString vcodekey() const { return m_vcodekey; }
    void setVcodekey(const QString& vcodekey) { m_vcodekey = vcodekey; }

private:
    QString m_vcodekey;
};

} // namespace vexlo
