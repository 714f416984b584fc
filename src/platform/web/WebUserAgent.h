#pragma once

#include <QString>

#include <functional>

namespace vexlo::platform {

// The web user agent of the whole process: the engine's own, with ";vexlo_app" at the end so the
// service's pages know they run inside the application. It is known before the engine starts, so
// reading it never starts the engine; the first web view checks it against the engine's own agent.
class WebUserAgent {
public:
    using AgentHandler = std::function<void(const QString& agent)>;

    static QString suffix(); // ";vexlo_app"
    // The agent with the suffix appended, unless it already ends with it: never doubled.
    static QString userAgentWithSuffix(const QString& userAgent);
    // The engine's default agent as the engine builds it, worked out without starting the engine.
    static QString engineDefaultUserAgent();

    // Gives every web view of the process the extended agent and returns it (the engine's own once
    // it has started, else the one worked out without it). Safe to repeat.
    static QString install();
    // The same, and `known` gets the agent now and again should the started engine's own differ
    // from the one worked out before it.
    static QString install(AgentHandler known);
};

} // namespace vexlo::platform
