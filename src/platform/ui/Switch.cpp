/*
 * Paints a checkable button as a rounded track with a white knob. When checked, the track and its
 * border turn green and the knob sits at the right end. When disabled, the track and knob are both
 * painted at half opacity.
 */
#include "Switch.h"

#include <QPainter>

namespace vexlo::platform {

Switch::Switch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    resize(kWidth, kHeight);
}

void Switch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so the antialiased 1.5-wide border stays inside the widget: at 51 x 31
    // the track is 50 x 30 with radius 15, and the knob is 27 across with a 1.5 margin all round.
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = track.height() / 2;
    const QColor on(76, 217, 100);
    const QColor border(229, 229, 234);
    painter.setPen(QPen(isChecked() ? on : border, 1.5));
    painter.setBrush(isChecked() ? on : QColor(Qt::white));
    if (!isEnabled())
        painter.setOpacity(0.5);
    painter.drawRoundedRect(track, radius, radius);
    const qreal knob = track.height() - 3;
    const qreal x = isChecked() ? track.right() - knob - 1.5 : track.left() + 1.5;
    painter.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 1.5, knob, knob));
}

} // namespace vexlo::platform
