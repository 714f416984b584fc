/*
 * A tappable menu row. The constructor builds a title label through SecurityRowLook, a
 * right-aligned hint label in the title's font and a one-pixel rule along the bottom edge.
 * resizeEvent places those children, paintEvent draws the disclosure mark itself, and a left press
 * followed by a release inside the row emits tapped().
 */
#include "security/PwdTableViewCell.h"

#include "base/uikit/KZExtension.h"
#include "security/SecurityRowLook.h"

#include <QMouseEvent>
#include <QPainter>

namespace vexlo {
using SecurityRowLook::paintWith;

namespace {

constexpr int kPwdInset = 15;
constexpr int kHintWidth = 120;
constexpr int kDisclosureSpace = 35;

} // namespace

PwdTableViewCell::PwdTableViewCell(QWidget* parent) : QWidget(parent) {
    paintWith(this, Qt::white);
    titleLabel = SecurityRowLook::rowTitle(this);
    // The title's font is read here so that the hint matches the 15-px size rowTitle just set.
    const QFont font = titleLabel->font();

    modifyButton = new QLabel(this);
    modifyButton->setTextFormat(Qt::PlainText);
    modifyButton->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    modifyButton->setFont(font);
    QPalette grey = modifyButton->palette();
    grey.setColor(QPalette::WindowText, QColor::fromRgbF(117 / 255.0, 124 / 255.0, 133 / 255.0, 1));
    modifyButton->setPalette(grey);

    baseLineView = new QWidget(this);
    paintWith(baseLineView, QColor::fromRgbF(241 / 255.0, 242 / 255.0, 243 / 255.0, 1));
}

PwdTableViewCell* PwdTableViewCell::pwdCellWithTableView(QWidget* tableView) {
    return new PwdTableViewCell(tableView);
}

void PwdTableViewCell::resizeEvent(QResizeEvent*) {
    // The title starts at the inset and takes half the row's width.
    titleLabel->setGeometry(kPwdInset, 0, width() / 2, height());
    // The hint ends kDisclosureSpace px short of the right edge, clear of the mark. For a width of
    // 375 the hint spans x 220 to 340, and the mark is drawn at about x 351 to 357.
    modifyButton->setGeometry(width() - kDisclosureSpace - kHintWidth, 0, kHintWidth, height());
    baseLineView->setGeometry(0, height() - 1, width(), 1);
}

void PwdTableViewCell::paintEvent(QPaintEvent*) {
    // The disclosure mark.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0xC7, 0xC7, 0xCC), 2));
    const int x = width() - 20;
    const int y = height() / 2;
    painter.drawLine(x - 4, y - 6, x + 2, y);
    painter.drawLine(x + 2, y, x - 4, y + 6);
}

void PwdTableViewCell::mousePressEvent(QMouseEvent* event) {
    // Any press other than the left button clears m_pressed, so a right click cannot arm a tap.
    m_pressed = event->button() == Qt::LeftButton;
}

void PwdTableViewCell::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the row cancels the tap. m_pressed is reset before the signal, so each
    // press yields at most one tap.
    const bool tap = m_pressed && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (tap)
        emit tapped();
}

} // namespace vexlo
