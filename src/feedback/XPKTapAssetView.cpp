/*
 * A tile overlay that keeps a selected and a disabled state, paints a translucent white veil for
 * them, and shows a check or empty mark in its top-right corner. A release inside the overlay
 * toggles the selection. It first asks the delegate whether a new mark is allowed, then reports
 * the new state to it. A disabled overlay ignores taps and shows no mark.
 */
#include "XPKTapAssetView.h"

#include "XPKPickerResources.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace vexlo {

XPKTapAssetView::XPKTapAssetView(const QRect& frame, QWidget* parent) : QWidget(parent) {
    setGeometry(frame);
    m_selectView = new QLabel(this);
    const QPixmap marked = XPKPickerResources::checkedImage();
    // The mark's size comes from the checked picture's device-independent size, or 24×24 if the
    // picture can't be loaded. The mark sits 2 points in from the top and right edges.
    const QSize markSize = marked.isNull() ? QSize(24, 24) : marked.deviceIndependentSize().toSize();
    m_selectView->setGeometry(frame.width() - markSize.width() - 2, 2, markSize.width(), markSize.height());
    m_selectView->setScaledContents(true);
}

QColor XPKTapAssetView::selectedColor() {
    return QColor(255, 255, 255, int(0.3 * 255));
}

QColor XPKTapAssetView::disabledColor() {
    return QColor(255, 255, 255, int(0.9 * 255));
}

void XPKTapAssetView::show(bool marked) {
    m_background = marked ? selectedColor() : QColor(Qt::transparent);
    m_selectView->setPixmap(marked ? XPKPickerResources::checkedImage() : XPKPickerResources::uncheckedImage());
    update();
}

void XPKTapAssetView::setSelected(bool selected) {
    // While disabled, m_selected is left as it was, the mark is cleared and only the 90% veil
    // shows.
    if (m_disabled) {
        m_background = disabledColor();
        m_selectView->setPixmap({});
        update();
        return;
    }
    m_selected = selected;
    show(selected);
}

void XPKTapAssetView::setDisabled(bool disabled) {
    m_disabled = disabled;
    m_background = disabled ? disabledColor() : QColor(Qt::transparent);
    update();
}

void XPKTapAssetView::mousePressEvent(QMouseEvent* event) {
    // Accepting the press keeps it from passing to the parent, so the matching release comes back
    // to this widget.
    event->accept();
}

void XPKTapAssetView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (m_disabled || !rect().contains(event->position().toPoint()))
        return;
    // A mark can always be taken off; a new one only while the limit allows it.
    if (m_delegate && !m_delegate->shouldTap() && !m_selected)
        return;
    m_selected = !m_selected;
    show(m_selected);
    if (m_delegate)
        m_delegate->touchSelect(m_selected);
}

void XPKTapAssetView::paintEvent(QPaintEvent*) {
    // An unmarked, enabled overlay is fully transparent and paints nothing, so the thumbnail under
    // it shows through.
    if (m_background.alpha() == 0)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
}

} // namespace vexlo
