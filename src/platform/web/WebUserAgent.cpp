#include "WebUserAgent.h"

#include <QWebEngineProfile>

namespace vexlo::platform {

QString WebUserAgent::suffix() {
    return QStringLiteral(";vexlo_app");
}

QString WebUserAgent::userAgentWithSuffix(const QString& userAgent) {
    if (userAgent.endsWith(suffix()))
        return userAgent;
    return userAgent + suffix();
}

QString WebUserAgent::install() {
    QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
    const QString agent = userAgentWithSuffix(profile->httpUserAgent());
    if (agent != profile->httpUserAgent())
        profile->setHttpUserAgent(agent);
    return agent;
}

} // namespace vexlo::platform
