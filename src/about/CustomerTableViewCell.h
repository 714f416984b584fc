/*
 * Declares the hotline row; with the constructor private, only its factory creates one, parented
 * to the given table widget, and the three labels are reachable through accessors.
 */
#pragma once

#include "AboutCell.h"

class QLabel;

namespace vexlo {

// The hotline row: "客服电话", the service hours and the number.
class CustomerTableViewCell : public AboutCell {
    Q_OBJECT
public:
    static CustomerTableViewCell* customerTablezViewCellWithTableView(QWidget* tableView);
    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* subTitle() const { return m_subTitle; }
    QLabel* rightLabel() const { return m_rightLabel; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    explicit CustomerTableViewCell(QWidget* parent);
    QLabel* m_titleLabel;
    QLabel* m_subTitle;
    QLabel* m_rightLabel;
};

} // namespace vexlo
