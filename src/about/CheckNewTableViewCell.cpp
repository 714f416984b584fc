/*
 * Builds the version-check row: a 15-pixel title and, only when the isNewVersion setting reads
 * false at construction, a NEW badge. A built cell's badge therefore never changes, and the list
 * must be rebuilt to update it.
 */
#include "CheckNewTableViewCell.h"

#include "AboutViewController.h"
#include "platform/core/Defaults.h"

#include <QLabel>

namespace vexlo {

CheckNewTableViewCell::CheckNewTableViewCell(QWidget* parent) : AboutCell(parent) {
    m_titleLabel = new QLabel(this);
    m_titleLabel->setTextFormat(Qt::PlainText);
    QFont font = m_titleLabel->font();
    font.setPixelSize(15);
    m_titleLabel->setFont(font);
    if (!platform::Defaults::boolValue(AboutViewController::kIsNewVersionKey)) {
        m_badge = new QLabel(kBadgeText, this);
        m_badge->setAlignment(Qt::AlignCenter);
        QFont badgeFont = m_badge->font();
        badgeFont.setPixelSize(14);
        m_badge->setFont(badgeFont);
        m_badge->setStyleSheet(QStringLiteral("color:white;background:rgb(255,84,31);border-radius:8px;"));
    }
}

CheckNewTableViewCell* CheckNewTableViewCell::checkNewTableViewCellWithTableView(QWidget* tableView) {
    return new CheckNewTableViewCell(tableView);
}

void CheckNewTableViewCell::resizeEvent(QResizeEvent*) {
    // For the 60-point row the title sits at y 20, and the 38 by 16 badge sits at y 22, 20 points
    // from the right edge.
    m_titleLabel->setGeometry(15, (height() - 15) / 2 - 2, 150, 19);
    if (m_badge)
        m_badge->setGeometry(width() - 20 - 38, (height() - 16) / 2, 38, 16);
}

void CheckNewTableViewCell::paintEvent(QPaintEvent*) {
    paintBaseLine(false);
}

} // namespace vexlo
