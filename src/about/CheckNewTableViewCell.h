#pragma once

#include "AboutCell.h"

class QLabel;

namespace vexlo {

// The version-check row; its "NEW" badge shows while "isNewVersion" says the app is not up to date.
class CheckNewTableViewCell : public AboutCell {
    Q_OBJECT
public:
    static inline const QString kBadgeText = QStringLiteral("NEW");
    static CheckNewTableViewCell* checkNewTableViewCellWithTableView(QWidget* tableView);
    QLabel* titleLabel() const { return m_titleLabel; }
    // The badge, when the row has one.
    QLabel* badgeLabel() const { return m_badge; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    explicit CheckNewTableViewCell(QWidget* parent);
    QLabel* m_titleLabel = nullptr;
    QLabel* m_badge = nullptr;
};

} // namespace vexlo
