#pragma once

#include <functional>

class QWidget;

namespace vexlo::platform {

// Work the window's first frame need not wait for, done once it has been drawn.
namespace FirstFrame {

// Runs `work` on the main queue once the top-level `window` has first been exposed, and so drawn
// (shown first, if it is not shown yet); through the queue at once when it already has been. Dropped
// if the window goes first.
void after(QWidget* window, std::function<void()> work);

// Loads the application font and its fallback for Chinese text. The first text laid out pays for the
// font set-up (fontconfig, the font file's faces): about half of the home tab's own build here.
void prepareText();

// The same on a worker, while the launch's window work runs: fontconfig's set-up, the font list and
// the fallback families are shared by all threads, so the main thread's own prepareText() then only
// opens its faces.
void prepareTextBeside();

} // namespace FirstFrame

} // namespace vexlo::platform
