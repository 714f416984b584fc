/*
 * Builds a two-label row: both labels are plain text at 15 pixels, the title dark on the left and
 * the detail lighter and right-aligned. Both are laid out on each resize, and the base line is
 * painted with its disclosure mark.
 */
#include "DetailTableViewCell.h"

#include <QLabel>

namespace vexlo {

DetailTableViewCell::DetailTableViewCell(QWidget* parent) : AboutCell(parent) {
    m_titleLabel = new QLabel(this);
    m_rightLabel = new QLabel(this);
    for (QLabel* label : {m_titleLabel, m_rightLabel}) {
        label->setTextFormat(Qt::PlainText);
        QFont font = label->font();
        font.setPixelSize(15);
        label->setFont(font);
    }
    m_titleLabel->setStyleSheet(QStringLiteral("color:#323232;"));
    m_rightLabel->setStyleSheet(QStringLiteral("color:#757C85;"));
    m_rightLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

DetailTableViewCell* DetailTableViewCell::detailTablezViewCellWithTableView(QWidget* tableView) {
    return new DetailTableViewCell(tableView);
}

void DetailTableViewCell::resizeEvent(QResizeEvent*) {
    m_titleLabel->setGeometry(15, 0, 150, height());
    // Same right column as the hotline row: 180 wide, ending 35 points short of the edge.
    m_rightLabel->setGeometry(width() - 35 - 180, 0, 180, height());
}

void DetailTableViewCell::paintEvent(QPaintEvent*) {
    paintBaseLine(true);
}

} // namespace vexlo
