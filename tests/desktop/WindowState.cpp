// Kept apart from the Qt sources: Xlib's macros (None, Bool, Status) clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <string>
#include <vector>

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

// Binds each of `codePoints` (as Unicode keysyms) to a keycode of its own that held nothing, unless a
// keycode gives it already. xdotool would otherwise rebind a spare keycode for every such character just
// before pressing it, and an app still reading the previous keymap takes the press for another key.
bool mapKeysyms(const std::string& display, const std::vector<unsigned>& codePoints) {
    Display* connection = XOpenDisplay(display.c_str());
    if (!connection)
        return false;
    int minCode = 0;
    int maxCode = 0;
    XDisplayKeycodes(connection, &minCode, &maxCode);
    int perCode = 0;
    KeySym* map = XGetKeyboardMapping(connection, KeyCode(minCode), maxCode - minCode + 1, &perCode);
    bool done = map != nullptr;
    int code = maxCode;
    for (const unsigned point : codePoints) {
        if (!done)
            break;
        const KeySym sym = 0x01000000 + point;
        if (XKeysymToKeycode(connection, sym) != 0)
            continue;
        while (code >= minCode && map[(code - minCode) * perCode] != NoSymbol)
            --code;
        if (code < minCode) {
            done = false;
            break;
        }
        std::vector<KeySym> row(std::size_t(perCode), sym);
        XChangeKeyboardMapping(connection, code, perCode, row.data(), 1);
        map[(code - minCode) * perCode] = sym;
    }
    if (map)
        XFree(map);
    XSync(connection, False);
    XCloseDisplay(connection);
    return done;
}

} // namespace vexlo::test
