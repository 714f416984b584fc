#pragma once

#include "AboutCell.h"

class QLabel;

namespace vexlo {

// The header row: the app's icon and "HalvicVexlo V<version>".
class TitleTableViewCell : public AboutCell {
    Q_OBJECT
public:
    static TitleTableViewCell* titleTableViewCellWithTableView(QWidget* tableView);
    QLabel* versionLabel() const { return m_versionLabel; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    explicit TitleTableViewCell(QWidget* parent);
    QLabel* m_icon = nullptr;
    QLabel* m_versionLabel = nullptr;
};

} // namespace vexlo
