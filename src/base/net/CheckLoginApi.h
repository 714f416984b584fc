#pragma once

#include "base/net/BaseApi.h"

namespace vexlo {

// The app API's login check; the base of app-API requests that carry the login ticket as the
// "PPU" header.
class CheckLoginApi : public BaseApi {
public:
    static inline const QString kPpuHeader = QStringLiteral("PPU");

    QString HostString() const override;
    QString APIName() const override;

    // A null text sends no "PPU" header; any other text, the empty one included, is sent as it is.
    void setPPU(const QString& ppu);
};

} // namespace vexlo
