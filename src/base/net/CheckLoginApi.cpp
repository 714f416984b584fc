/*
 * Sends the login check to the app API and sets the PPU header on this request's own client.
 */
#include "base/net/CheckLoginApi.h"

#include "platform/core/AppConfig.h"

namespace vexlo {

QString CheckLoginApi::HostString() const {
    return platform::AppConfig::appApiBaseUrl();
}

QString CheckLoginApi::APIName() const {
    return QStringLiteral("api/login/checkLogin");
}

void CheckLoginApi::setPPU(const QString& ppu) {
    if (!ppu.isNull())
        HTTPManager()->setHeader(kPpuHeader, ppu);
}

} // namespace vexlo
