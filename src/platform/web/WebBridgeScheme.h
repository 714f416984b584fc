#pragma once

#include <QString>

namespace vexlo::platform {

// The custom scheme by which the service's pages talk to the application ("hvtillwick://action?…").
// The web engine hands navigations of a scheme it does not know to nobody, so the scheme is registered
// before the application object exists and the profile gets a handler that refuses every load: the
// navigation decision sees and answers these URLs, nothing ever loads them.
class WebBridgeScheme {
public:
    static QString name();   // "hvtillwick"
    static QString prefix(); // "hvtillwick://"

    // Call before QApplication is made (the application's main and the web tests do).
    static void registerScheme();
    // Installs the refusing handler on the web profile; done by WebView itself, safe to repeat.
    static void installHandler();
};

} // namespace vexlo::platform
