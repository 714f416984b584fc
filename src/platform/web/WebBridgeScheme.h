#pragma once

#include <QString>

namespace vexlo::platform {

// The custom scheme by which the service's pages talk to the application ("hvtillwick://action?…").
// The web engine hands navigations of a scheme it does not know to nobody, so the engine registers
// the scheme before its first profile exists and the profile gets a handler that refuses every load:
// the navigation decision sees and answers these URLs, nothing ever loads them.
class WebBridgeScheme {
public:
    static QString name();   // "hvtillwick"
    static QString prefix(); // "hvtillwick://"
};

} // namespace vexlo::platform
