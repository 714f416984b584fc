/*
 * Keeps an integer tag on a widget as a dynamic property and finds a child again by it; a null or
 * untagged widget reads as tag 0.
 */
#include "ViewTags.h"

#include <QWidget>

namespace vexlo::platform {
namespace {
constexpr char kTagProperty[] = "vexloViewTag";
} // namespace

void setViewTag(QWidget* view, int tag) {
    if (view)
        view->setProperty(kTagProperty, tag);
}

int viewTag(const QWidget* view) {
    return view ? view->property(kTagProperty).toInt() : 0;
}

QWidget* viewWithTag(const QWidget* parent, int tag, bool descendants) {
    if (!parent)
        return nullptr;
    const auto options = descendants ? Qt::FindChildrenRecursively : Qt::FindDirectChildrenOnly;
    // Returns the first match in findChildren order, so searching for 0 returns the first untagged
    // child.
    for (QWidget* child : parent->findChildren<QWidget*>(QString(), options)) {
        if (viewTag(child) == tag)
            return child;
    }
    return nullptr;
}

} // namespace vexlo::platform
