#pragma once

namespace vexlo::platform {

// The web engine's side of the shared cookie store: the default profile's cookie store, installed
// into CookieStore.
class WebCookieSink {
public:
    // Connects the default profile's store to CookieStore once the first web view has started the
    // engine (at once when it has); never starts the engine itself. Once, after the application
    // object exists.
    static void install();
    static bool isInstalled();
};

} // namespace vexlo::platform
