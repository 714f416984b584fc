#pragma once

#include <QStringList>
#include <QUrl>

namespace vexlo::platform {

// The desktop's application for an address's scheme, found in-process the way the freedesktop
// rules for MIME applications find the one for "x-scheme-handler/<scheme>": the default in the
// mimeapps.list files (the current desktop's own first, user before system), else an application
// added there or declaring the type in its desktop entry and not removed. Only an entry that can
// start counts: shown, an application, with its program (and TryExec) on this machine, and a
// terminal where it asks for one. Web addresses fall back to the system's browser (x-www-browser).
// Reading a few small files, it answers at once, without running anything.
class SchemeHandler {
public:
    // The command that opens `url` (program first, the address as one argument of its own), empty
    // when nothing on this desktop can.
    static QStringList commandFor(const QUrl& url);
};

} // namespace vexlo::platform
