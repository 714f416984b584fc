#pragma once

#include "BarButtonItem.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace vexlo::platform {

// What a controller shows in the navigation bar while it is on top: a title (or a title view of its
// own), a left and a right item. Items and the title view belong to the navigation item; an item
// that is replaced is deleted once control returns to the event loop, so it may replace itself
// from its own tap.
class NavigationItem : public QObject {
    Q_OBJECT
public:
    explicit NavigationItem(QObject* parent = nullptr);
    ~NavigationItem() override;

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    // Takes ownership; nullptr removes it.
    QWidget* titleView() const { return m_titleView; }
    void setTitleView(QWidget* view);

    BarButtonItem* leftBarButtonItem() const { return m_left; }
    void setLeftBarButtonItem(BarButtonItem* item);
    BarButtonItem* rightBarButtonItem() const { return m_right; }
    void setRightBarButtonItem(BarButtonItem* item);

    // Hides the bar's own back button (shown only when a pushed controller has no left item).
    bool hidesBackButton() const { return m_hidesBackButton; }
    void setHidesBackButton(bool hides);
    // The title the next controller's own back button shows; empty: this item's title.
    QString backButtonTitle() const { return m_backTitle; }
    void setBackButtonTitle(const QString& title);

signals:
    void changed();

private:
    void replace(QPointer<BarButtonItem>& slot, BarButtonItem* item);

    QString m_title;
    QString m_backTitle;
    QPointer<QWidget> m_titleView;
    QPointer<BarButtonItem> m_left;
    QPointer<BarButtonItem> m_right;
    bool m_hidesBackButton = false;
};

} // namespace vexlo::platform
