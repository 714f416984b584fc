/*
 * Wraps either a caller-supplied view or a title with an action, and hands the bar one widget for
 * it. A title item builds its StateButton lazily in widget(), which also recolours it from the
 * item's tint or the bar's on every call. Setters push changes into an existing button and emit
 * changed().
 */
#include "BarButtonItem.h"

#include "StateButton.h"

#include <QWidget>

namespace vexlo::platform {
namespace {
constexpr int kPlainTitleFontSize = 17;
constexpr int kItemHeight = 30;
} // namespace

BarButtonItem::BarButtonItem(QWidget* customView, QObject* parent) : QObject(parent), m_customView(customView) {}

BarButtonItem::BarButtonItem(const QString& title, Action action, QObject* parent)
    : QObject(parent), m_title(title), m_action(std::move(action)) {}

// The item owns both widgets; the QPointer guards read null once a widget is destroyed elsewhere,
// so these deletes then do nothing.
BarButtonItem::~BarButtonItem() {
    delete m_customView.data();
    delete m_titleButton.data();
}

void BarButtonItem::setTitle(const QString& title) {
    m_title = title;
    if (auto* button = qobject_cast<StateButton*>(m_titleButton.data())) {
        button->setText(title);
        button->setFixedSize(button->sizeHint().width(), kItemHeight);
    }
    emit changed();
}

void BarButtonItem::setTintColor(const QColor& color) {
    m_tint = color;
    if (auto* button = qobject_cast<StateButton*>(m_titleButton.data()))
        button->setTitleColor(color, StateButton::Normal);
    emit changed();
}

void BarButtonItem::setEnabled(bool enabled) {
    m_enabled = enabled;
    if (m_customView)
        m_customView->setEnabled(enabled);
    if (m_titleButton)
        m_titleButton->setEnabled(enabled);
}

void BarButtonItem::trigger() {
    // A disabled item, or one with no action (a custom-view item), does nothing here.
    if (m_enabled && m_action)
        m_action();
}

QWidget* BarButtonItem::widget(const QColor& barTint) {
    if (m_customView)
        return m_customView;
    if (!m_titleButton) {
        auto* button = new StateButton;
        QFont font = button->font();
        font.setPixelSize(kPlainTitleFontSize);
        button->setFont(font);
        button->setText(m_title);
        button->setEnabled(m_enabled);
        button->setFixedSize(button->sizeHint().width(), kItemHeight);
        button->setTitleColor(Qt::lightGray, StateButton::Disabled);
        connect(button, &StateButton::clicked, this, &BarButtonItem::trigger);
        m_titleButton = button;
    }
    auto* button = static_cast<StateButton*>(m_titleButton.data());
    const QColor tint = m_tint.isValid() ? m_tint : barTint;
    button->setTitleColor(tint, StateButton::Normal);
    // The pressed colour is the tint at 40% opacity, so opaque blue becomes blue with alpha 0.4.
    QColor pressed = tint;
    pressed.setAlphaF(0.4);
    button->setTitleColor(pressed, StateButton::Highlighted);
    return button;
}

} // namespace vexlo::platform
