/*
 * Works out the process's user agent before the engine starts and reconciles it once the engine
 * has. install() sets g_agent from the predicted engine default plus the suffix, keeps each
 * handler in g_handlers, and queues applyToEngine() once through WebEngineStart::whenStarted().
 * applyToEngine() gives the engine its own agent with the suffix, and only when that differs from
 * g_agent replaces it and tells every handler.
 */
#include "WebUserAgent.h"

#include "WebEngineModule.h"
#include "WebEngineStart.h"

#include <QList>
#include <QLoggingCategory>

#include <sys/utsname.h>

Q_DECLARE_LOGGING_CATEGORY(lcWeb)

namespace vexlo::platform {
namespace {

QString g_agent;
QList<WebUserAgent::AgentHandler> g_handlers;
// Keeps applyToEngine() queued once, however often install() runs.
bool g_applyRequested = false;

// The operating-system part of the engine's agent: "X11; Linux x86_64" on a 64-bit Linux.
QString platformPart() {
    utsname name{};
    if (uname(&name) != 0)
        return QStringLiteral("X11; Linux");
    return QStringLiteral("X11; %1 %2").arg(QString::fromLocal8Bit(name.sysname), QString::fromLocal8Bit(name.machine));
}

void applyToEngine() {
    // Non-null here: WebEngineStart::start() runs waiting tasks only after the engine loaded.
    WebEngineModule* engine = WebEngineStart::engine();
    const QString engineAgent = engine->userAgent();
    const QString agent = WebUserAgent::userAgentWithSuffix(engineAgent);
    if (agent != engineAgent)
        engine->setUserAgent(agent);
    if (agent == g_agent)
        return;
    qCInfo(lcWeb) << "the engine's user agent differs from the one worked out before it started";
    g_agent = agent;
    for (const auto& handler : std::as_const(g_handlers))
        handler(agent);
}

} // namespace

QString WebUserAgent::suffix() {
    return QStringLiteral(";vexlo_app");
}

QString WebUserAgent::userAgentWithSuffix(const QString& userAgent) {
    // "X;vexlo_app" comes back unchanged, while "X" becomes "X;vexlo_app".
    if (userAgent.endsWith(suffix()))
        return userAgent;
    return userAgent + suffix();
}

QString WebUserAgent::engineDefaultUserAgent() {
    // The form the engine's content layer builds from its product names.
    return QStringLiteral("Mozilla/5.0 (%1) AppleWebKit/537.36 (KHTML, like Gecko) QtWebEngine/%2 Chrome/%3 "
                          "Safari/537.36")
        .arg(platformPart(), QStringLiteral(VEXLO_WEB_ENGINE_VERSION), QStringLiteral(VEXLO_CHROMIUM_VERSION));
}

QString WebUserAgent::install() {
    return install(nullptr);
}

QString WebUserAgent::install(AgentHandler known) {
    if (g_agent.isEmpty())
        g_agent = userAgentWithSuffix(engineDefaultUserAgent());
    if (known)
        g_handlers.append(known);
    if (!g_applyRequested) {
        g_applyRequested = true;
        WebEngineStart::whenStarted(applyToEngine);
    }
    // Called after being stored, so a later differing engine agent reaches it too.
    if (known)
        known(g_agent);
    return g_agent;
}

} // namespace vexlo::platform
