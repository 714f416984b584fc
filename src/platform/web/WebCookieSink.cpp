#include "WebCookieSink.h"

#include "WebEngineModule.h"
#include "WebEngineStart.h"

namespace vexlo::platform {

void WebCookieSink::install() {
    static bool requested = false;
    if (requested)
        return;
    requested = true;
    // The engine is not started for this: until the first web view exists the network jar alone
    // holds the cookies, and installing the sink copies every one of them across.
    WebEngineStart::whenStarted([] { CookieStore::setWebSink(WebEngineStart::engine()->cookieSink()); });
}

bool WebCookieSink::isInstalled() {
    return CookieStore::webSink() != nullptr && WebEngineStart::hasStarted();
}

} // namespace vexlo::platform
