#include "PageControl.h"

#include <QPainter>

namespace vexlo {

PageControl::PageControl(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PageControl::setNumberOfPages(qint64 count) {
    m_pages = std::max<qint64>(0, count);
    setCurrentPage(m_current);
    update();
}

void PageControl::setCurrentPage(qint64 page) {
    // Like the phone's control: a page out of range is pinned to the nearest one.
    m_current = m_pages > 0 ? std::clamp<qint64>(page, 0, m_pages - 1) : 0;
    update();
}

QRectF PageControl::dotRect(qint64 page) const {
    const qreal total = m_pages * kDot + std::max<qint64>(0, m_pages - 1) * kSpacing;
    const qreal left = (width() - total) / 2;
    return {left + page * (kDot + kSpacing), (height() - kDot) / 2, kDot, kDot};
}

void PageControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF area = rect();
    for (qint64 i = 0; i < m_pages; ++i) {
        const QRectF dot = dotRect(i);
        // A server may send thousands of banners: only the dots that fit are drawn.
        if (dot.left() > area.right())
            break;
        if (!area.intersects(dot))
            continue;
        painter.setBrush(i == m_current ? QColor(255, 255, 255) : QColor(255, 255, 255, 110));
        painter.drawEllipse(dot);
    }
}

} // namespace vexlo
