#pragma once

#include "HomeTableCell.h"

#include <functional>

class QAbstractButton;
class QPushButton;

namespace vexlo {

// The row of two plan buttons (tags 1 and 2); a tap reports the button's tag.
class PlanCell : public HomeTableCell {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 60;
    static constexpr int kAboutTag = 1;
    static constexpr int kSafetyTag = 2;
    explicit PlanCell(QWidget* parent = nullptr);

    std::function<void(qint64 tag)> selectedButtonBlock;

    QPushButton* button(int tag) const;

protected:
    void layoutCell() override;

private:
    void buttonPressed(QAbstractButton* sender);

    QPushButton* m_about = nullptr;
    QPushButton* m_safety = nullptr;
    QWidget* m_divider = nullptr;
};

} // namespace vexlo
