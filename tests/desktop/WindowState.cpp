// Kept apart from the Qt sources: Xlib's macros (None, Bool, Status) clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <string>

namespace vexlo::test {

// Writes WM_STATE on `window` as a window manager does when it iconifies or restores a window: the
// app reads its own state from it. Xvfb has no window manager to do it.
bool setWmState(const std::string& display, unsigned long window, bool iconic) {
    Display* connection = XOpenDisplay(display.c_str());
    if (!connection)
        return false;
    const Atom wmState = XInternAtom(connection, "WM_STATE", False);
    // ICCCM: the state (1 normal, 3 iconic) and the icon window (none).
    const long data[2] = {iconic ? 3L : 1L, 0L};
    XChangeProperty(connection, Window(window), wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data), 2);
    XSync(connection, False);
    XCloseDisplay(connection);
    return true;
}

} // namespace vexlo::test
