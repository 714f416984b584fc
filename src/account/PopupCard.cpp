/*
 * Base widget for the account popups. It paints a rounded rectangle in the presenter's colour,
 * accepts mouse presses and hides the keyboard on release. Helpers give labels, hairlines and
 * footer buttons a shared style and geometry. A subclass supplies willMoveToSuperview, which
 * moveIntoLayer calls once, before the first reparenting, and lays its children out in
 * resizeEvent. Images come from the account resource bundle, which is registered on first use.
 */
#include "account/PopupCard.h"

#include "base/uikit/KZExtension.h"
#include "platform/ui/Images.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/StateButton.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

// Q_INIT_RESOURCE has to be used outside any namespace, so it sits in this free function.
static void initAccountResources() {
    Q_INIT_RESOURCE(account);
}

namespace vexlo {

PopupCard::PopupCard(QWidget* parent) : QWidget(parent) {}

void PopupCard::setBackgroundColor(const QColor& color) {
    m_background = color;
    update();
}

void PopupCard::setLabel(QLabel* label) {
    QFont font = label->font();
    font.setPixelSize(15);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, KZExtension::colorWithInt(kTextColor));
    label->setPalette(palette);
    label->setAlignment(Qt::AlignCenter);
    // Names and numbers from the store or the server never become markup.
    label->setTextFormat(Qt::PlainText);
}

QPixmap PopupCard::imageNamed(const QString& name) {
    // The function-local static registers the bundle on the first call only; C++ static
    // initialisation makes this thread-safe.
    static const bool registered = [] {
        initAccountResources();
        return true;
    }();
    Q_UNUSED(registered)
    return platform::Images::named(name);
}

QWidget* PopupCard::addHairline() {
    auto* line = new QWidget(this);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, KZExtension::colorWithInt(kHairlineColor));
    line->setPalette(palette);
    line->show();
    return line;
}

platform::StateButton* PopupCard::addButton() {
    auto* button = new platform::StateButton(this);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

void PopupCard::styleFooterButtons(platform::StateButton* left, const QString& leftTitle, platform::StateButton* right,
                                   const QString& rightTitle) {
    left->setText(leftTitle);
    left->setTitleColor(kLeftTitleColor, platform::StateButton::Normal);
    right->setText(rightTitle);
    right->setTitleColor(KZExtension::colorWithInt(kRightTitleColor), platform::StateButton::Normal);
}

// For example, with width 300, lineTop 90 and height 130: below is 91, rest 39 and middle 149. The
// left button spans x 7 to 150 (width 143), the vertical line sits at 149, and the right button
// spans 149 to 293 (width 144).
void PopupCard::layoutFooter(int lineTop, QWidget* horizontal, QWidget* vertical, QWidget* left, QWidget* right) {
    const int w = width();
    const int below = lineTop + 1;
    const int rest = std::max(0, height() - below);
    horizontal->setGeometry(0, lineTop, w, 1);
    const int middle = (w - 1) / 2;
    vertical->setGeometry(middle, below, 1, rest);
    // The left button ends on the vertical line's right edge, the right one starts on its left edge.
    left->setGeometry(7, below, std::max(0, middle + 1 - 7), rest);
    right->setGeometry(middle, below, std::max(0, w - 7 - middle), rest);
    // The line is raised last so it stays visible over the two buttons that overlap it by a pixel.
    vertical->raise();
}

void PopupCard::moveIntoLayer(QWidget* layer) {
    // The flag makes repeated moves reuse the content already built, instead of adding more labels
    // and lines.
    if (!m_completed) {
        m_completed = true;
        willMoveToSuperview();
    }
    if (parentWidget() != layer)
        setParent(layer);
}

void PopupCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.fillPath(path, m_background);
}

// Accepting the press stops it from reaching the layer behind the card.
void PopupCard::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void PopupCard::mouseReleaseEvent(QMouseEvent* event) {
    // A touch on the card itself (not on a control) hides the keyboard and nothing else.
    event->accept();
    platform::Keyboard::resignFirstResponder();
}

} // namespace vexlo
