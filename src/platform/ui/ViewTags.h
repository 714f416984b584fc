#pragma once

class QWidget;

namespace vexlo::platform {

// The phone's view tags: a number on a view by which overlays and decorations are found again.
void setViewTag(QWidget* view, int tag);
int viewTag(const QWidget* view);
// The first view with the tag: among the direct children only, or among all descendants.
QWidget* viewWithTag(const QWidget* parent, int tag, bool descendants = false);

} // namespace vexlo::platform
