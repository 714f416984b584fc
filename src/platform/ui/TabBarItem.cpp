/*
 * Holds one tab's title, its images and its optional title colours, emitting changed on every
 * setter so buttons repaint. Colours left unset fall back to one process-wide appearance.
 */
#include "TabBarItem.h"

namespace vexlo::platform {

TabBarItemAppearance& TabBarItem::appearance() {
    static TabBarItemAppearance appearance;
    return appearance;
}

TabBarItem::TabBarItem(QObject* parent) : QObject(parent) {}

void TabBarItem::setTitle(const QString& title) {
    m_title = title;
    emit changed();
}

void TabBarItem::setImage(const QPixmap& image) {
    m_image = image;
    emit changed();
}

void TabBarItem::setSelectedImage(const QPixmap& image) {
    m_selectedImage = image;
    emit changed();
}

QColor TabBarItem::titleColor(bool selected) const {
    const QColor& own = selected ? m_selectedTitleColor : m_titleColor;
    if (own.isValid())
        return own;
    return selected ? appearance().selectedTitleColor : appearance().titleColor;
}

void TabBarItem::setTitleColor(const QColor& color, bool selected) {
    (selected ? m_selectedTitleColor : m_titleColor) = color;
    emit changed();
}

} // namespace vexlo::platform
