#pragma once

#include <QUrl>

#include <functional>

namespace vexlo::platform {

// Opens addresses outside the app: http, https and tel go to the desktop; every other scheme is
// refused. Reports whether something took the address.
class UrlOpener {
public:
    static bool canOpen(const QUrl& url);
    static bool open(const QUrl& url);
    // Tests replace the desktop with their own handler (nullptr restores it).
    static void setHandlerForTests(std::function<bool(const QUrl&)> handler);
};

} // namespace vexlo::platform
