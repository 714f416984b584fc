/*
 * A white row widget that emits tapped when a left-button press is released inside it. It also
 * draws its own bottom rule and an optional disclosure chevron; it opens a QPainter on itself, so
 * paintBaseLine belongs in paint-event code.
 */
#include "AboutCell.h"

#include "base/uikit/KZExtension.h"

#include <QMouseEvent>
#include <QPainter>

namespace vexlo {

AboutCell::AboutCell(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
}

void AboutCell::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton;
}

void AboutCell::mouseReleaseEvent(QMouseEvent* event) {
    // The press must have been the left button and the release inside the cell. Dragging out
    // before releasing cancels the tap.
    const bool tap = m_pressed && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (tap)
        emit tapped();
}

void AboutCell::paintBaseLine(bool disclosure) {
    QPainter painter(this);
    painter.fillRect(QRect(0, height() - 1, width(), 1), KZExtension::colorWithInt(0xFFF1F2F3));
    if (!disclosure)
        return;
    QPen pen(QColor(0xC7, 0xC7, 0xCC), 2);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    // The chevron's point sits 18 px from the right edge at mid-height, with its arms reaching 6
    // px up and down.
    const int x = width() - 20;
    const int y = height() / 2;
    painter.drawLine(x - 4, y - 6, x + 2, y);
    painter.drawLine(x + 2, y, x - 4, y + 6);
}

} // namespace vexlo
