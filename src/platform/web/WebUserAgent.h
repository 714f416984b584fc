#pragma once

#include <QString>

namespace vexlo::platform {

// The web user agent of the whole process: the engine's own, with ";vexlo_app" at the end so the
// service's pages know they run inside the application.
class WebUserAgent {
public:
    static QString suffix(); // ";vexlo_app"
    // The agent with the suffix appended, unless it already ends with it: never doubled.
    static QString userAgentWithSuffix(const QString& userAgent);
    // Gives every web view of the process the extended agent and returns it. Safe to repeat.
    static QString install();
};

} // namespace vexlo::platform
