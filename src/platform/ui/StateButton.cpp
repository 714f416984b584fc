/*
 * Paints a button as an optional background stretched over it, then an image followed by its
 * title. Images, backgrounds and title colours are kept per state in four-slot arrays, and each
 * getter falls back to the Normal slot when a state's slot is unset. currentState picks the slot
 * from enabled, pressed and checked, in that priority. sizeHint measures the Normal image, while
 * contentRect and paintEvent use the current one.
 */
#include "StateButton.h"

#include <QPainter>

#include <cmath>

namespace vexlo::platform {

StateButton::StateButton(QWidget* parent) : QAbstractButton(parent) {
    // Only Normal gets a colour; the other states stay invalid, so titleColor falls back to it.
    m_titleColors[Normal] = Qt::black;
    setCursor(Qt::PointingHandCursor);
}

void StateButton::setTitleColor(const QColor& color, State state) {
    m_titleColors[state] = color;
    update();
}

QColor StateButton::titleColor(State state) const {
    return m_titleColors[state].isValid() ? m_titleColors[state] : m_titleColors[Normal];
}

void StateButton::setImage(const QPixmap& image, State state) {
    m_images[state] = image;
    // The image can change sizeHint, so the layout is asked to recompute it.
    updateGeometry();
    update();
}

QPixmap StateButton::image(State state) const {
    return m_images[state].isNull() ? m_images[Normal] : m_images[state];
}

void StateButton::setBackgroundImage(const QPixmap& image, State state) {
    m_backgrounds[state] = image;
    update();
}

QPixmap StateButton::backgroundImage(State state) const {
    return m_backgrounds[state].isNull() ? m_backgrounds[Normal] : m_backgrounds[state];
}

StateButton::State StateButton::currentState() const {
    // Disabled wins over pressed, and pressed over checked, so a pressed checked button shows
    // Highlighted.
    if (!isEnabled())
        return Disabled;
    if (isDown())
        return Highlighted;
    if (isChecked())
        return Selected;
    return Normal;
}

QSize StateButton::sizeHint() const {
    // The width is the Normal image's width plus the title's advance, and the height is the taller
    // of the two: a 20×20 image and a 30-wide, 16-high title give 50×20.
    const QSizeF imageSize = image(Normal).deviceIndependentSize();
    const qreal titleWidth = text().isEmpty() ? 0 : QFontMetricsF(font()).horizontalAdvance(text());
    const qreal height = std::max<qreal>(imageSize.height(), QFontMetricsF(font()).height());
    return {int(std::ceil(imageSize.width() + titleWidth)), int(std::ceil(height))};
}

void StateButton::setContentHorizontalAlignment(Qt::Alignment alignment) {
    // Vertical bits are dropped. Only left or right moves the content, and anything else centres
    // it.
    m_contentAlignment = alignment & Qt::AlignHorizontal_Mask;
    update();
}

QRectF StateButton::contentRect() const {
    const QSizeF imageSize = currentImage().deviceIndependentSize();
    const qreal titleWidth = text().isEmpty() ? 0 : QFontMetricsF(font()).horizontalAdvance(text());
    const qreal contentWidth = imageSize.width() + titleWidth;
    // Centred by default: a 100-wide button with 50 of content starts at 25, and content wider
    // than the button gets a negative x.
    qreal x = (width() - contentWidth) / 2;
    if (m_contentAlignment & Qt::AlignLeft)
        x = 0;
    else if (m_contentAlignment & Qt::AlignRight)
        x = width() - contentWidth;
    return {x, 0, contentWidth, qreal(height())};
}

void StateButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (const QPixmap background = backgroundImage(currentState()); !background.isNull())
        painter.drawPixmap(rect(), background);
    const QPixmap pixmap = currentImage();
    const QSizeF imageSize = pixmap.deviceIndependentSize();
    const QFontMetricsF metrics(font());
    const qreal titleWidth = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
    qreal x = contentRect().x();
    if (!pixmap.isNull()) {
        // The image is centred vertically at its device-independent size, so a high-DPI pixmap
        // keeps its logical size.
        painter.drawPixmap(QPointF(x, (height() - imageSize.height()) / 2), pixmap);
        x += imageSize.width();
    }
    if (!text().isEmpty()) {
        painter.setFont(font());
        painter.setPen(currentTitleColor());
        // The text box is the measured advance plus one, left-aligned right after the image.
        painter.drawText(QRectF(x, 0, titleWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
}

} // namespace vexlo::platform
