/*
 * Forwards every resize of this widget to the callback given at construction, when there is one.
 */
#include "ContainerView.h"

namespace vexlo::platform {

ContainerView::ContainerView(std::function<void()> onResize, QWidget* parent)
    : QWidget(parent), m_onResize(std::move(onResize)) {}

void ContainerView::resizeEvent(QResizeEvent*) {
    if (m_onResize)
        m_onResize();
}

} // namespace vexlo::platform
