#pragma once

#include <QUrl>

#include <functional>

namespace vexlo::platform {

// Opens addresses outside the app: http, https and tel go to the desktop's application for their
// scheme (SchemeHandler), started detached; every other scheme is refused. The outcome is known at
// once: whether such an application exists and its program started. How long it then runs (a
// browser open for an hour) has no bearing on it.
class UrlOpener {
public:
    // Later, on the main thread: true when a program that handles the address started.
    using Done = std::function<void(bool opened)>;

    static bool canOpen(const QUrl& url);
    // `done` runs later, never from inside this call; a refused scheme, no application for the
    // scheme, or its program failing to start gives false.
    static void open(const QUrl& url, Done done = {});
    // Tests replace the desktop with their own handler (nullptr restores it); its answer is the
    // outcome, reported as the opener's would be.
    static void setHandlerForTests(std::function<bool(const QUrl&)> handler);
};

} // namespace vexlo::platform
