/*
 * Shows the current NavigationItem: its left and right button widgets at the edges and, in the
 * middle, its title view or else a label holding its title. setItem subscribes to the item's and
 * the back item's changed signals. Each change, tint change or new item runs refresh, which asks
 * the items for widgets tinted with the bar's tint. refresh then hides the widgets that left,
 * adopts and shows the new ones, and relays them out. The shared appearance is read only when a
 * bar is built.
 */
#include "NavigationBar.h"

#include "BarButtonItem.h"
#include "NavigationItem.h"

#include <QLabel>
#include <QPainter>

namespace vexlo::platform {

NavigationBarAppearance& NavigationBar::appearance() {
    static NavigationBarAppearance appearance;
    return appearance;
}

NavigationBar::NavigationBar(QWidget* parent)
    : BarBackground(Qt::BottomEdge, appearance().backgroundColor, parent), m_titleLabel(new QLabel(this)) {
    // The bar copies the shared appearance here; later changes to it do not reach this bar.
    const NavigationBarAppearance& look = appearance();
    m_tint = look.tintColor;
    m_titleColor = look.titleColor;
    setBackgroundImage(look.backgroundImage);
    setShowsShadow(look.showsShadow);
    QFont font = m_titleLabel->font();
    font.setPixelSize(look.titleFontSize);
    m_titleLabel->setFont(font);
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    // Applies the title colour to the label through its palette.
    setTitleColor(m_titleColor);
    // The bar spans the parent's width when it has a parent; its height is always 44.
    resize(parent ? parent->width() : 0, kHeight);
}

void NavigationBar::setItem(NavigationItem* item, BarButtonItem* backItem) {
    // Signals from the previous item would otherwise keep refreshing this bar.
    if (m_item)
        disconnect(m_item, nullptr, this, nullptr);
    if (m_backItem)
        disconnect(m_backItem, nullptr, this, nullptr);
    m_item = item;
    m_backItem = backItem;
    if (item)
        connect(item, &NavigationItem::changed, this, &NavigationBar::refresh);
    if (backItem)
        connect(backItem, &BarButtonItem::changed, this, &NavigationBar::refresh);
    refresh();
}

void NavigationBar::setTintColor(const QColor& color) {
    m_tint = color;
    // Button widgets are requested with the tint, so they are requested again.
    refresh();
}

void NavigationBar::setTitleColor(const QColor& color) {
    m_titleColor = color;
    QPalette palette = m_titleLabel->palette();
    palette.setColor(QPalette::WindowText, color);
    m_titleLabel->setPalette(palette);
}

void NavigationBar::setTranslucent(bool translucent) {
    m_translucent = translucent;
}

QWidget* NavigationBar::take(QWidget* widget) {
    // The widget is reparented only when needed. It is shown each time because release may have
    // hidden it earlier.
    if (widget && widget->parentWidget() != this)
        widget->setParent(this);
    if (widget)
        widget->show();
    return widget;
}

// A widget leaving the bar is only hidden: it may be the button whose tap changed the bar, and it
// still belongs to its item, which deletes it.
void NavigationBar::release(QPointer<QWidget>& slot, QWidget* keep) {
    // keep is nullptr wherever refresh calls this. A widget still in any slot after the update
    // stays visible, so a button shown again on the same side is never hidden.
    if (slot && slot != keep && slot != m_leftView && slot != m_rightView && slot != m_titleView)
        slot->hide();
    slot = keep;
}

void NavigationBar::refresh() {
    QWidget* left = nullptr;
    QWidget* right = nullptr;
    QWidget* titleView = nullptr;
    QString title;
    if (m_item) {
        title = m_item->title();
        titleView = m_item->titleView();
        if (BarButtonItem* item = m_item->leftBarButtonItem())
            left = item->widget(m_tint);
        else if (m_backItem && !m_item->hidesBackButton())
            left = m_backItem->widget(m_tint);
        if (BarButtonItem* item = m_item->rightBarButtonItem())
            right = item->widget(m_tint);
    }
    // The old widgets are copied before the slots change, so release can compare them with the new
    // ones.
    QPointer<QWidget> oldLeft = m_leftView, oldRight = m_rightView, oldTitle = m_titleView;
    m_leftView = left;
    m_rightView = right;
    m_titleView = titleView;
    release(oldLeft, nullptr);
    release(oldRight, nullptr);
    release(oldTitle, nullptr);
    take(left);
    take(right);
    take(titleView);
    m_titleLabel->setText(title);
    // The label shows only when there is no title view.
    m_titleLabel->setVisible(!titleView);
    relayout();
}

void NavigationBar::relayout() {
    const int w = width();
    const int h = height();
    int leftEdge = kItemMargin;
    int rightEdge = w - kItemMargin;
    if (m_leftView) {
        // The widget keeps its current size, or uses its size hint while it has none.
        const QSize size = m_leftView->size().isEmpty() ? m_leftView->sizeHint() : m_leftView->size();
        m_leftView->setGeometry(kItemMargin, (h - size.height()) / 2, size.width(), size.height());
        m_leftView->raise();
        // The first pixel to the right of the left item.
        leftEdge = m_leftView->geometry().right() + 1;
    }
    if (m_rightView) {
        const QSize size = m_rightView->size().isEmpty() ? m_rightView->sizeHint() : m_rightView->size();
        m_rightView->setGeometry(w - kItemMargin - size.width(), (h - size.height()) / 2, size.width(), size.height());
        m_rightView->raise();
        rightEdge = m_rightView->geometry().left();
    }
    // Centred in the bar, narrowed symmetrically so it never runs under an item.
    const int side = std::max(leftEdge, w - rightEdge) + 4;
    const int available = std::max(0, w - 2 * side);
    if (m_titleView) {
        QSize size = m_titleView->size().isEmpty() ? m_titleView->sizeHint() : m_titleView->size();
        // The title view keeps its own width, clamped to the room between the items.
        size.setWidth(std::min(size.width(), std::max(available, 0)));
        m_titleView->setGeometry((w - size.width()) / 2, (h - size.height()) / 2, size.width(), size.height());
    } else {
        m_titleLabel->setGeometry(side, 0, available, h);
    }
}

void NavigationBar::resizeEvent(QResizeEvent*) {
    // Each resize places the items and title again.
    relayout();
}

} // namespace vexlo::platform
