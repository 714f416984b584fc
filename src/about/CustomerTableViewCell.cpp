/*
 * Builds the hotline row from three plain-text labels made by makeLabel. The title and service
 * hours stack on the left, and the hotline number sits right-aligned; the number is read from the
 * app configuration once, at construction.
 */
#include "CustomerTableViewCell.h"

#include "platform/core/AppConfig.h"

#include <QLabel>

namespace vexlo {
namespace {

QLabel* makeLabel(QWidget* parent, int size, const char* color) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(size);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color:%1;").arg(QLatin1String(color)));
    return label;
}

} // namespace

CustomerTableViewCell::CustomerTableViewCell(QWidget* parent) : AboutCell(parent) {
    m_titleLabel = makeLabel(this, 15, "#323232");
    m_titleLabel->setText(QStringLiteral("客服电话"));
    m_subTitle = makeLabel(this, 12, "#A6AFB9");
    m_subTitle->setText(QStringLiteral("早9:30-晚6:30"));
    m_rightLabel = makeLabel(this, 15, "#757C85");
    m_rightLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_rightLabel->setText(platform::AppConfig::hotline());
}

CustomerTableViewCell* CustomerTableViewCell::customerTablezViewCellWithTableView(QWidget* tableView) {
    return new CustomerTableViewCell(tableView);
}

void CustomerTableViewCell::resizeEvent(QResizeEvent*) {
    m_titleLabel->setGeometry(15, 12, 150, 18);
    m_subTitle->setGeometry(15, 32, 150, 15);
    // The number's label is 180 wide and ends 35 points short of the right edge, clear of the
    // disclosure mark painted in paintEvent; at width 375 it spans x 160 to 340.
    m_rightLabel->setGeometry(width() - 35 - 180, 0, 180, height());
}

void CustomerTableViewCell::paintEvent(QPaintEvent*) {
    paintBaseLine(true);
}

} // namespace vexlo
