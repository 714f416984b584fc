#pragma once

#include "BarBackground.h"

#include "BarButtonItem.h"
#include "NavigationItem.h"

#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QLabel;

namespace vexlo::platform {

// The look every navigation bar takes when it is made; changing it affects bars made afterwards.
struct NavigationBarAppearance {
    QColor titleColor = QColor(Qt::black);
    int titleFontSize = 17;
    QColor tintColor = QColor(Qt::black);
    QColor backgroundColor = QColor(Qt::white);
    QPixmap backgroundImage;
    // The hairline under the bar.
    bool showsShadow = false;
};

// The bar at the top of a navigation controller (or standing alone on a screen): a centred title or
// title view, a left and a right item. Geometry in points, 44 high.
class NavigationBar : public BarBackground {
    Q_OBJECT
public:
    static constexpr int kHeight = 44;
    static constexpr int kItemMargin = 12;

    // Black 17-point titles, black tint, white background, no shadow line.
    static NavigationBarAppearance& appearance();

    explicit NavigationBar(QWidget* parent = nullptr);

    // The item shown; backItem is the bar's own back button, shown when the item has no left item
    // and does not hide it. Neither is owned.
    void setItem(NavigationItem* item, BarButtonItem* backItem = nullptr);
    NavigationItem* item() const { return m_item; }

    QColor tintColor() const { return m_tint; }
    void setTintColor(const QColor& color);
    QColor titleColor() const { return m_titleColor; }
    void setTitleColor(const QColor& color);
    bool isTranslucent() const { return m_translucent; }
    void setTranslucent(bool translucent);

    // What the bar shows now (for screens and tests).
    QLabel* titleLabel() const { return m_titleLabel; }
    QWidget* leftView() const { return m_leftView; }
    QWidget* rightView() const { return m_rightView; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void relayout();
    QWidget* take(QWidget* widget);
    void release(QPointer<QWidget>& slot, QWidget* keep);

    QPointer<NavigationItem> m_item;
    QPointer<BarButtonItem> m_backItem;
    QLabel* m_titleLabel;
    QPointer<QWidget> m_titleView;
    QPointer<QWidget> m_leftView;
    QPointer<QWidget> m_rightView;
    QColor m_tint;
    QColor m_titleColor;
    bool m_translucent = true;
};

} // namespace vexlo::platform
