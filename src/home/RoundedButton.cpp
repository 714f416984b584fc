/*
 * Paints a push button itself instead of through the style. It draws a rounded background in the
 * normal or pressed colour. On top it centres the icon, a gap and the title as one group. The
 * corner radius is kept both in a member for painting and as a widget property.
 */
#include "RoundedButton.h"

#include <QPainter>

namespace vexlo {

RoundedButton::RoundedButton(const QString& title, const QColor& fill, const QColor& pressedFill, QWidget* parent)
    : QPushButton(title, parent), m_fill(fill), m_pressedFill(pressedFill) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void RoundedButton::setCornerRadius(int radius) {
    m_radius = radius;
    // The value is stored as the "cornerRadius" property too, and update() repaints with the new
    // radius.
    setProperty("cornerRadius", radius);
    update();
}

void RoundedButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = isDown() ? m_pressedFill : m_fill;
    // A fully transparent fill draws nothing. For example, PlanCell's buttons are transparent
    // until pressed, and then get their grey pressed fill.
    if (fill.alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(rect(), m_radius, m_radius);
    }
    const QPixmap image = icon().isNull() ? QPixmap() : icon().pixmap(iconSize(), devicePixelRatioF());
    // The 6-pixel gap appears only when both an icon and a title exist.
    const int gap = image.isNull() || text().isEmpty() ? 0 : 6;
    const int imageWidth = image.isNull() ? 0 : iconSize().width();
    const int textWidth = fontMetrics().horizontalAdvance(text());
    // The group is centred as a whole. For example, a width of 200, a 28-pixel icon, the 6-pixel
    // gap and an 80-pixel title give x = 43, so the title starts at 77.
    int x = (width() - imageWidth - gap - textWidth) / 2;
    if (!image.isNull()) {
        painter.drawPixmap(QRect(QPoint(x, (height() - iconSize().height()) / 2), iconSize()), image);
        x += imageWidth + gap;
    }
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(QRect(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace vexlo
