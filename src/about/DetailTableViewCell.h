#pragma once

#include "AboutCell.h"

class QLabel;

namespace vexlo {

// A row with a title on the left and a right-aligned detail.
class DetailTableViewCell : public AboutCell {
    Q_OBJECT
public:
    static DetailTableViewCell* detailTablezViewCellWithTableView(QWidget* tableView);
    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* rightLabel() const { return m_rightLabel; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    explicit DetailTableViewCell(QWidget* parent);
    QLabel* m_titleLabel;
    QLabel* m_rightLabel;
};

} // namespace vexlo
