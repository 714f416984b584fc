/*
 * Builds one checkable button per tab item and lays the buttons out side by side in equal slices
 * of the bar's width. Each button paints its item's image, or the selected image while checked,
 * near the top, and the title at the bottom in the item's colour. It repaints whenever the item
 * changes. A click only relays tapped(index): buttons never check themselves, and the checked
 * state is set only through setSelectedIndex.
 */
#include "TabBar.h"

#include "TabBarItem.h"

#include <QAbstractButton>
#include <QPainter>

#include <cmath>

namespace vexlo::platform {
namespace {

constexpr int kImageTop = 5;
constexpr int kTitleBottom = 3;

class TabButton : public QAbstractButton {
public:
    TabButton(TabBarItem* item, QWidget* parent) : QAbstractButton(parent), m_item(item) {
        setCheckable(true);
        setAutoExclusive(false);
        setCursor(Qt::PointingHandCursor);
        if (item) {
            setText(item->title());
            // The title is copied at construction and again on every changed(), and the button is
            // repainted with it.
            connect(item, &TabBarItem::changed, this, [this] {
                setText(m_item ? m_item->title() : QString());
                update();
            });
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!m_item)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const bool selected = isChecked();
        const QPixmap pixmap = selected ? m_item->selectedImage() : m_item->image();
        if (!pixmap.isNull()) {
            const QSizeF size = pixmap.deviceIndependentSize();
            // The image is centred horizontally, with its top kImageTop below the button's top;
            // the device-independent size keeps high-DPI pixmaps measured in logical pixels.
            painter.drawPixmap(QPointF((width() - size.width()) / 2, kImageTop), pixmap);
        }
        QFont font = this->font();
        // The pixel size comes from the shared appearance, rounded: the default 10 gives 10 px.
        font.setPixelSize(int(std::round(TabBarItem::appearance().fontSize)));
        painter.setFont(font);
        painter.setPen(m_item->titleColor(selected));
        painter.drawText(rect().adjusted(0, 0, 0, -kTitleBottom), Qt::AlignHCenter | Qt::AlignBottom, m_item->title());
    }

    // A tap on the selected tab keeps it checked; the container decides.
    void nextCheckState() override {}

private:
    // Items are not owned; once an item is deleted the pointer reads null and the button paints
    // nothing.
    QPointer<TabBarItem> m_item;
};

} // namespace

TabBar::TabBar(QWidget* parent) : BarBackground(Qt::TopEdge, Qt::white, parent) {
    // The width is taken from the parent only here; later sizes arrive through resizeEvent.
    resize(parent ? parent->width() : 0, kHeight);
}

void TabBar::setItems(const QList<TabBarItem*>& items) {
    // Buttons are rebuilt from scratch; deleting the old ones also ends their click connections.
    qDeleteAll(m_buttons);
    m_buttons.clear();
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new TabButton(items.at(i), this);
        // `i` is captured by value, so each button reports its own position.
        connect(button, &QAbstractButton::clicked, this, [this, i] { emit tapped(i); });
        button->show();
        m_buttons.append(button);
    }
    // A previous selection is kept across a rebuild while it still fits, and is dropped to -1
    // otherwise.
    if (m_selected >= count())
        m_selected = -1;
    setSelectedIndex(m_selected);
    relayout();
}

void TabBar::setSelectedIndex(int index) {
    // Any out-of-range index, negative ones included, becomes -1, which unchecks every button.
    m_selected = index >= 0 && index < count() ? index : -1;
    for (int i = 0; i < count(); ++i)
        m_buttons.at(i)->setChecked(i == m_selected);
}

QAbstractButton* TabBar::button(int index) const {
    return index >= 0 && index < count() ? m_buttons.at(index) : nullptr;
}

void TabBar::relayout() {
    if (m_buttons.isEmpty())
        return;
    const int n = count();
    for (int i = 0; i < n; ++i) {
        // Both edges of each slice are computed from the full width, so rounding never leaves a
        // gap: width 320 with 3 tabs gives edges 0, 106, 213, 320, and widths 106, 107, 107.
        const int left = width() * i / n;
        const int right = width() * (i + 1) / n;
        m_buttons.at(i)->setGeometry(left, 0, right - left, height());
    }
}

void TabBar::resizeEvent(QResizeEvent*) {
    relayout();
}

} // namespace vexlo::platform
