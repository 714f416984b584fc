#pragma once

#include <functional>

class QObject;

namespace vexlo::platform {

class WebEngineModule;

// The web engine starts with the first web view, never before: a launch that shows no page keeps
// the engine's libraries, its helper processes, its ~250 ms and its memory out of the way. Whatever
// needs the engine's default profile (cookie copy, user agent, bridge scheme handler) waits here
// until then. Main thread only.
class WebEngineStart {
public:
    // Whether a web view has started the engine in this process.
    static bool hasStarted();
    // Runs `task` once the engine has started; at once when it already has. Tasks run in the order
    // they were given. They do not run when the engine could not be loaded.
    static void whenStarted(std::function<void()> task);
    // Starts mapping the engine's library on a worker thread: the part of a start that need not block
    // the main thread. Once; nothing when the engine has started.
    static void loadLibrarySoon();
    // Runs `task` on the main thread once that mapping is over (at once when none runs), never after
    // `context` is gone.
    static void whenLibraryLoaded(QObject* context, std::function<void()> task);
    // Loads the engine's library (after the worker's mapping, if one runs), starts the engine (its
    // default profile) and runs the waiting tasks; called by every web view before it makes its
    // page. Later calls do nothing.
    static void start();
    // The loaded engine; null before start() or when its library could not be loaded.
    static WebEngineModule* engine();
};

} // namespace vexlo::platform
