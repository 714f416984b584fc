#pragma once

#include <QJsonObject>

namespace vexlo::sandbox {

// The data a fresh sandbox starts with. Addresses on the web site begin with kWebBase, which the
// sandbox replaces by its own origin when it serves them (the port differs from run to run).
class HomeSeed {
public:
    static constexpr const char* kWebBase = "@WEB@";

    // "data" of "/api/cfloanmoney/show". A count of -1 keeps the seed's own list; another count
    // repeats the seed's items (with their own keys and addresses) up to that many.
    static QJsonObject homeData(int products = -1, int banners = -1);
    // "data" of "/api/lastVersion": the app (version 1.0.0) is up to date.
    static QJsonObject versionRecord();
};

} // namespace vexlo::sandbox
