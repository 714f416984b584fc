/*
 * Holds what a controller shows in the navigation bar. Each setter stores its value and emits
 * changed(), skipping an unchanged value, except the back button title, which emits on every call.
 */
#include "NavigationItem.h"

#include "BarButtonItem.h"

#include <QWidget>

namespace vexlo::platform {

NavigationItem::NavigationItem(QObject* parent) : QObject(parent) {}

NavigationItem::~NavigationItem() {
    // The title view is never made a child of this object, so it is deleted here by hand; the bar
    // items are children and go with it.
    delete m_titleView.data();
}

void NavigationItem::setTitle(const QString& title) {
    if (title == m_title)
        return;
    m_title = title;
    emit changed();
}

void NavigationItem::setTitleView(QWidget* view) {
    if (view == m_titleView)
        return;
    if (m_titleView) {
        m_titleView->hide();
        m_titleView->deleteLater();
    }
    m_titleView = view;
    emit changed();
}

void NavigationItem::replace(QPointer<BarButtonItem>& slot, BarButtonItem* item) {
    if (item == slot)
        return;
    if (slot) {
        // Cut first, so the outgoing item's own changes no longer reach this item while it waits
        // for deletion.
        disconnect(slot, nullptr, this, nullptr);
        if (QWidget* w = slot->customView())
            w->hide();
        slot->deleteLater();
    }
    slot = item;
    if (item) {
        item->setParent(this);
        connect(item, &BarButtonItem::changed, this, &NavigationItem::changed);
    }
    emit changed();
}

void NavigationItem::setLeftBarButtonItem(BarButtonItem* item) {
    replace(m_left, item);
}

void NavigationItem::setRightBarButtonItem(BarButtonItem* item) {
    replace(m_right, item);
}

void NavigationItem::setHidesBackButton(bool hides) {
    if (hides == m_hidesBackButton)
        return;
    m_hidesBackButton = hides;
    emit changed();
}

void NavigationItem::setBackButtonTitle(const QString& title) {
    m_backTitle = title;
    emit changed();
}

} // namespace vexlo::platform
