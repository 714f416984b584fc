#pragma once

#include <QEvent>
#include <QObject>

#include <type_traits>

namespace vexlo::platform {

// Whether an event filter acts on `event` sent to `watched`: the event is of `type` and `watched` is the
// filter's own object that `target` names (a pointer, a QPointer, or a function that returns one).
//
// The type is checked before `target` is read. Filters also see the events of objects being torn down
// (focus-out, hide, leave, child-removed, destroy), which by then are no longer of their own class:
// reading a guard to one (a QPointer casts) or calling through it (a scroll area's viewport()) is
// undefined, and the sanitizer build stops there. Resize, mouse and key events never reach a widget in
// its destructor. `watched` itself is compared by address, never cast or called: items of the web
// engine are built without type information.
template <typename Target>
bool eventIsFor(const QEvent* event, QEvent::Type type, const QObject* watched, const Target& target) {
    if (event->type() != type)
        return false;
    if constexpr (std::is_invocable_v<const Target&>)
        return watched == target();
    else
        return watched == target;
}

} // namespace vexlo::platform
