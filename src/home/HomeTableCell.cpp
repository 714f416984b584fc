#include "HomeTableCell.h"

#include "HomeLook.h"
#include "platform/ui/AppWindow.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace vexlo {
namespace {
constexpr quint32 kThemeOrange = 0xFFFF6622;
constexpr char kBuyButtonStyle[] =
    "QPushButton { background: %1; color: white; border: none; border-radius: %2px; font-size: 14px; }"
    "QPushButton:pressed { background: #d9541a; }";
} // namespace

HomeTableCell::HomeTableCell(int rowHeight, QWidget* parent) : QWidget(parent), m_rowHeight(rowHeight) {
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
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
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void HomeTableCell::mouseReleaseEvent(QMouseEvent* event) {
    const bool wasPressed = m_pressed;
    m_pressed = false;
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
    event->accept();
}

void HomeTableCell::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ParentChange && parentWidget())
        willMoveToSuperview();
    QWidget::changeEvent(event);
}

void HomeTableCell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutCell();
}

QLabel* HomeTableCell::makeLabel(const char* outlet, int pixelSize, quint32 argb, Qt::Alignment align) {
    auto* label = new QLabel(this);
    label->setObjectName(QLatin1String(outlet));
    // Server text is text: only the labels that build their own styled runs switch to rich text.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(HomeLook::css(argb)));
    label->setAlignment(align | Qt::AlignVCenter);
    return label;
}

QPushButton* HomeTableCell::makeBuyButton(const char* outlet, const QString& title) {
    auto* button = new QPushButton(title, this);
    button->setObjectName(QLatin1String(outlet));
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    roundBuyButton(button);
    return button;
}

void HomeTableCell::roundBuyButton(QPushButton* button) {
    if (!button)
        return;
    button->setProperty("cornerRadius", 4);
    button->setStyleSheet(QString::fromLatin1(kBuyButtonStyle).arg(HomeLook::css(kThemeOrange)).arg(4));
}

} // namespace vexlo
