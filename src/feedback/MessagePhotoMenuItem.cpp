/*
 * Draws one photo tile and reports taps. The widget is kImageDrop taller than the frame it is
 * given so that its lowered image view fits inside it, and paintEvent fills that view with orange
 * and then the photo, cropped to fill it.
 */
#include "MessagePhotoMenuItem.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace vexlo {

MessagePhotoMenuItem::MessagePhotoMenuItem(const QRect& frame, QWidget* parent) : QWidget(parent) {
    setGeometry(frame.adjusted(0, 0, 0, kImageDrop));
}

void MessagePhotoMenuItem::setContentImage(const QImage& image) {
    m_contentImage = image;
    m_hasImageView = true;
    update();
}

void MessagePhotoMenuItem::mouseReleaseEvent(QMouseEvent* event) {
    // The point is mapped to the parent and tested against frame(), so a release in the bottom
    // kImageDrop rows does not count as a tap.
    if (this->frame().contains(mapToParent(event->position().toPoint())))
        emit tapped();
}

void MessagePhotoMenuItem::paintEvent(QPaintEvent*) {
    if (!m_hasImageView)
        return;
    // The image view: 5 points down, the tile's size, orange behind, the photo scaled to fill.
    const QRect frame = imageViewFrame();
    QPainter painter(this);
    painter.fillRect(frame, QColor(255, 149, 0));
    if (m_contentImage.isNull())
        return;
    const QSizeF source = m_contentImage.size();
    // Aspect fill: an 86×86 view and a 320×480 photo give scale 0.26875, so a 320×320 source
    // region is taken from y 80, keeping the centre.
    const double scale = std::max(frame.width() / source.width(), frame.height() / source.height());
    const QSizeF shown(frame.width() / scale, frame.height() / scale);
    const QRectF cut((source.width() - shown.width()) / 2, (source.height() - shown.height()) / 2, shown.width(),
                     shown.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(frame), m_contentImage, cut);
}

} // namespace vexlo
