/*
 * Builds the header row: the about_icon.png picture scaled into an 88-point square and, beneath
 * it, centered text with the running app version, both placed on each resize.
 */
#include "TitleTableViewCell.h"

#include "base/uikit/KZExtension.h"
#include "platform/core/AppConfig.h"

#include <QLabel>

namespace vexlo {

TitleTableViewCell::TitleTableViewCell(QWidget* parent) : AboutCell(parent) {
    QPalette palette = this->palette();
    // The same colour value as the About screen's background.
    palette.setColor(QPalette::Window, KZExtension::colorWithInt(0xFFF1F2F3));
    setPalette(palette);
    m_icon = new QLabel(this);
    m_icon->setPixmap(QPixmap::fromImage(KZExtension::imageNamed(QStringLiteral("about_icon.png"))));
    m_icon->setScaledContents(true);
    m_versionLabel = new QLabel(this);
    m_versionLabel->setTextFormat(Qt::PlainText);
    m_versionLabel->setAlignment(Qt::AlignCenter);
    QFont font = m_versionLabel->font();
    font.setPixelSize(12);
    m_versionLabel->setFont(font);
    m_versionLabel->setStyleSheet(QStringLiteral("color:#323232;"));
    m_versionLabel->setText(QStringLiteral("HalvicVexlo V%1").arg(platform::AppConfig::appVersion()));
}

TitleTableViewCell* TitleTableViewCell::titleTableViewCellWithTableView(QWidget* tableView) {
    return new TitleTableViewCell(tableView);
}

void TitleTableViewCell::resizeEvent(QResizeEvent*) {
    // For width 375 the icon sits at x 143, y 35, and the version line starts 12 below it at y
    // 135.
    m_icon->setGeometry((width() - 88) / 2, 35, 88, 88);
    m_versionLabel->setGeometry(0, 35 + 88 + 12, width(), 12 + 4);
}

} // namespace vexlo
