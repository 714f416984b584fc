/*
 * Implements the base home-list row: a white, screen-wide cell of fixed height. A left-button
 * press and release inside it become tapped(), every resize calls layoutCell, and each move to a
 * new parent calls willMoveToSuperview. Subclasses build their labels and orange rounded buy
 * buttons through the helpers here, so they share one text look set by palette and font.
 */
#include "HomeTableCell.h"

#include "AttributedLabel.h"
#include "HomeLook.h"
#include "RoundedButton.h"
#include "base/uikit/KZExtension.h"
#include "platform/ui/AppWindow.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace vexlo {
namespace {
constexpr quint32 kThemeOrange = 0xFFFF6622;
constexpr quint32 kThemeOrangePressed = 0xFFD9541A;
constexpr int kBuyButtonRadius = 4;
} // namespace

HomeTableCell::HomeTableCell(int rowHeight, QWidget* parent) : QWidget(parent), m_rowHeight(rowHeight) {
    // WA_StyledBackground together with autoFillBackground and a white Window colour paints the
    // row opaque white without a style sheet.
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    // The cell takes the screen's width at construction, so a subclass's layoutCell called from
    // its own constructor already has a real width.
    resize(platform::AppWindow::screenSize().width(), rowHeight);
}

QSize HomeTableCell::sizeHint() const {
    return {platform::AppWindow::screenSize().width(), m_rowHeight};
}

void HomeTableCell::setSelected(bool selected, bool animated) {
    Q_UNUSED(animated);
    m_selected = selected;
}

void HomeTableCell::mousePressEvent(QMouseEvent* event) {
    // Only a left-button press arms the tap; a press with any other button disarms it.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void HomeTableCell::mouseReleaseEvent(QMouseEvent* event) {
    // The flag is cleared before the check, so a release with no matching press, or one let go
    // outside the cell, never emits tapped.
    const bool wasPressed = m_pressed;
    m_pressed = false;
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
    event->accept();
}

void HomeTableCell::changeEvent(QEvent* event) {
    // Only a move onto a real parent calls the hook; becoming parentless does not.
    if (event->type() == QEvent::ParentChange && parentWidget())
        willMoveToSuperview();
    QWidget::changeEvent(event);
}

void HomeTableCell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutCell();
}

QLabel* HomeTableCell::makeAttributedLabel(const char* outlet, int pixelSize, quint32 argb, Qt::Alignment align) {
    return styled(new AttributedLabel(this), outlet, pixelSize, argb, align);
}

QLabel* HomeTableCell::makeLabel(const char* outlet, int pixelSize, quint32 argb, Qt::Alignment align) {
    return styled(new QLabel(this), outlet, pixelSize, argb, align);
}

QLabel* HomeTableCell::styled(QLabel* label, const char* outlet, int pixelSize, quint32 argb, Qt::Alignment align) {
    label->setObjectName(QLatin1String(outlet));
    // Server text is text, never markup.
    label->setTextFormat(Qt::PlainText);
    HomeLook::setTextLook(label, pixelSize, argb);
    // AlignVCenter is always added, so callers choose only the horizontal alignment.
    label->setAlignment(align | Qt::AlignVCenter);
    return label;
}

QPushButton* HomeTableCell::makeBuyButton(const char* outlet, const QString& title) {
    auto* button = new RoundedButton(title, KZExtension::colorWithInt(kThemeOrange),
                                     KZExtension::colorWithInt(kThemeOrangePressed), this);
    button->setObjectName(QLatin1String(outlet));
    HomeLook::setTextLook(button, 14, 0xFFFFFFFF);
    roundBuyButton(button);
    return button;
}

void HomeTableCell::roundBuyButton(QPushButton* button) {
    if (auto* rounded = qobject_cast<RoundedButton*>(button))
        rounded->setCornerRadius(kBuyButtonRadius);
}

} // namespace vexlo
