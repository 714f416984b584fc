/*
 * Draws a label's styled runs itself, on one line. layOut measures each run in the label's font at
 * that run's pixel size, sums the widths and keeps the largest ascent and descent. sizeHint and
 * paintEvent both call it, so the size the label asks for matches what it draws. Painting places
 * that line by the label's horizontal and vertical alignment and draws the runs left to right.
 */
#include "AttributedLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace vexlo {

void AttributedLabel::setAttributedText(const AttributedText& text) {
    m_text = text;
    // Plain: never parsed as markup, whatever the server sent.
    setTextFormat(Qt::PlainText);
    setText(text.text());
    updateGeometry();
    update();
}

QList<AttributedLabel::Laid> AttributedLabel::layOut(qreal* width, qreal* ascent, qreal* descent) const {
    QList<Laid> laid;
    *width = 0;
    *ascent = 0;
    *descent = 0;
    // Runs without a colour of their own take the palette's foreground colour, which
    // HomeLook::setTextLook sets through WindowText.
    const QColor own = palette().color(foregroundRole());
    for (const AttributedText::Run& run : m_text.runs()) {
        QFont f = font();
        if (run.pixels)
            f.setPixelSize(*run.pixels);
        const QFontMetricsF metrics(f, this);
        Laid part{run.text, f, run.color.value_or(own), metrics.horizontalAdvance(run.text)};
        *width += part.width;
        *ascent = std::max(*ascent, metrics.ascent());
        *descent = std::max(*descent, metrics.descent());
        laid.append(part);
    }
    return laid;
}

QSize AttributedLabel::sizeHint() const {
    qreal width = 0;
    qreal ascent = 0;
    qreal descent = 0;
    layOut(&width, &ascent, &descent);
    const QMargins margins = contentsMargins();
    return QSize(int(std::ceil(width)) + margins.left() + margins.right(),
                 int(std::ceil(ascent + descent)) + margins.top() + margins.bottom());
}

void AttributedLabel::paintEvent(QPaintEvent*) {
    qreal width = 0;
    qreal ascent = 0;
    qreal descent = 0;
    const QList<Laid> laid = layOut(&width, &ascent, &descent);
    if (laid.isEmpty())
        return;
    const QRectF area = contentsRect();
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    qreal x = area.left();
    if (align & Qt::AlignRight)
        x = area.right() + 1 - width;
    else if (align & Qt::AlignHCenter)
        x = area.left() + (area.width() - width) / 2;
    // Whole pixels, as a rich-text label places its one line: the same text lands on the same rows.
    const int height = int(std::ceil(ascent + descent));
    const int room = int(area.height());
    qreal top = area.top();
    if (align & Qt::AlignBottom)
        top = area.top() + std::max(0, room - height);
    else if (align & Qt::AlignVCenter)
        top = area.top() + std::max(0, (room - height) / 2);
    QPainter painter(this);
    // Clipping keeps runs that overflow the contents rect from drawing over the margins.
    painter.setClipRect(contentsRect());
    for (const Laid& part : laid) {
        painter.setFont(part.font);
        painter.setPen(part.color);
        // Every run is drawn at the shared baseline top+ascent, so a smaller run lines up with the
        // bottom of a larger one rather than its top.
        painter.drawText(QPointF(x, top + ascent), part.text);
        x += part.width;
    }
}

} // namespace vexlo
