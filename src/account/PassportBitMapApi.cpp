#include "account/PassportBitMapApi.h"

#include <QUrl>

namespace vexlo {

QString PassportBitMapApi::APIName() const {
    return QStringLiteral("validcode/get");
}

QString PassportBitMapApi::requestUrl() const {
    // The key comes from the service; encoded, it can only ever be the one query value.
    return BaseApi::requestUrl() + QStringLiteral("?source=") + kSource + QStringLiteral("&vcodekey=") +
           QString::fromLatin1(QUrl::toPercentEncoding(m_vcodekey));
}

int PassportBitMapApi::requestType() const {
    return kGet;
}

} // namespace vexlo
