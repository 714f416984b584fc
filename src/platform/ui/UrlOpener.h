#pragma once

#include <QUrl>

#include <functional>

namespace vexlo::platform {

// Opens addresses outside the app: http, https and tel go to the desktop's opener (xdg-open); every
// other scheme is refused. Whether something took the address is known only when the opener has
// ended: a started opener is no success.
class UrlOpener {
public:
    // Later, on the main thread: true when the opener ended with success.
    using Done = std::function<void(bool opened)>;

    static bool canOpen(const QUrl& url);
    // `done` runs later, never from inside this call; a refused scheme or a missing opener gives
    // false.
    static void open(const QUrl& url, Done done = {});
    // Tests replace the desktop with their own handler (nullptr restores it); its answer is the
    // outcome, reported as the opener's would be.
    static void setHandlerForTests(std::function<bool(const QUrl&)> handler);
};

} // namespace vexlo::platform
