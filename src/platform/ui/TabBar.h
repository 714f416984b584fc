#pragma once

#include "BarBackground.h"

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QAbstractButton;

namespace vexlo::platform {

class TabBarItem;

// The bar of tab buttons at the bottom of the tab container, 49 points high. Emits tapped() for a
// user's tap only; selection in code goes through setSelectedIndex.
class TabBar : public BarBackground {
    Q_OBJECT
public:
    static constexpr int kHeight = 49;

    explicit TabBar(QWidget* parent = nullptr);

    // Not owned.
    void setItems(const QList<TabBarItem*>& items);
    int count() const { return int(m_buttons.size()); }
    void setSelectedIndex(int index);
    int selectedIndex() const { return m_selected; }
    QAbstractButton* button(int index) const;

signals:
    void tapped(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    QList<QAbstractButton*> m_buttons;
    int m_selected = -1;
};

} // namespace vexlo::platform
