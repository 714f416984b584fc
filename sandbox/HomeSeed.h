#pragma once

#include <QJsonObject>

namespace vexlo::sandbox {

// The data a fresh sandbox starts with. Addresses on the web site begin with kWebBase, which the
// sandbox replaces by its own origin when it serves them (the port differs from run to run).
class HomeSeed {
public:
    static constexpr const char* kWebBase = "@WEB@";

    // "data" of "/api/cfloanmoney/show".
    static QJsonObject homeData();
    // "data" of "/api/lastVersion": the app (version 1.0.0) is up to date.
    static QJsonObject versionRecord();
};

} // namespace vexlo::sandbox
