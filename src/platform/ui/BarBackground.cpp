/*
 * Paints a bar's backdrop: a set image stretched over the whole widget, else a valid colour, then
 * an optional half-pixel line on one edge. Each setter stores its value and calls update() to
 * repaint.
 */
#include "BarBackground.h"

#include <QPainter>

namespace vexlo::platform {

BarBackground::BarBackground(Qt::Edge shadowEdge, const QColor& background, QWidget* parent)
    : QWidget(parent), m_shadowEdge(shadowEdge), m_background(background) {}

void BarBackground::setBackgroundColor(const QColor& color) {
    m_background = color;
    update();
}

void BarBackground::setBackgroundImage(const QPixmap& image) {
    m_backgroundImage = image;
    update();
}

void BarBackground::setShowsShadow(bool shows) {
    m_showsShadow = shows;
    update();
}

void BarBackground::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!m_backgroundImage.isNull())
        painter.drawPixmap(rect(), m_backgroundImage);
    else if (m_background.isValid())
        painter.fillRect(rect(), m_background);
    if (m_showsShadow) {
        // Only BottomEdge puts the line at the bottom; any other edge, not just TopEdge, draws it
        // at the top.
        const qreal y = m_shadowEdge == Qt::BottomEdge ? height() - 0.5 : 0;
        painter.fillRect(QRectF(0, y, width(), 0.5), QColor::fromRgba(0x4D000000));
    }
}

} // namespace vexlo::platform
