/*
 * A small preview of the pattern being drawn: nine points that take no input, laid out on a tight
 * 3x3 pitch. setGesturesPassword lights points by digit and notes them in m_selectedButtons.
 * selectedIndexes reads the lit points back from the buttons' checked state.
 */
#include "security/VXGestureUnlockIndicator.h"

#include "platform/ui/StateButton.h"
#include "security/SecurityImages.h"

namespace vexlo {

using platform::StateButton;

VXGestureUnlockIndicator::VXGestureUnlockIndicator(QWidget* parent) : QWidget(parent) {
    setup();
}

void VXGestureUnlockIndicator::setup() {
    // Both images are scaled once to kPointSize and shared by all nine points.
    const QPixmap normal =
        SecurityImages::scaled(SecurityImages::pixmap(QStringLiteral("gesture_icon_default.png")), kPointSize);
    const QPixmap selected =
        SecurityImages::scaled(SecurityImages::pixmap(QStringLiteral("gesture_icon_correct.png")), kPointSize);
    for (int i = 0; i < 9; ++i) {
        auto* button = new StateButton(this);
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        // The points ignore the mouse, so clicks fall through to the indicator itself.
        button->setAttribute(Qt::WA_TransparentForMouseEvents);
        button->setImage(normal, StateButton::Normal);
        button->setImage(selected, StateButton::Selected);
        m_buttons.append(button);
    }
    layoutPoints();
}

void VXGestureUnlockIndicator::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutPoints();
}

void VXGestureUnlockIndicator::layoutPoints() {
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons.at(i)->setGeometry(i % 3 * kPitch - 6, i / 3 * kPitch - 6, kPointSize, kPointSize);
}

void VXGestureUnlockIndicator::setGesturesPassword(const QString& password, bool sucess) {
    if (!sucess)
        return;
    // Only the list is cleared. Points lit by earlier calls stay checked, so one-digit calls
    // accumulate.
    m_selectedButtons.clear();
    if (password.isEmpty()) {
        for (StateButton* button : m_buttons)
            button->setChecked(false);
        return;
    }
    for (const QChar c : password) {
        const int d = c.digitValue();
        // A non-digit gives -1 and is skipped, as is any digit past the ninth point.
        if (d < 0 || d >= m_buttons.size())
            continue;
        m_buttons.at(d)->setChecked(true);
        m_selectedButtons.append(m_buttons.at(d));
    }
}

// The result is in ascending index order, not the order the points were lit.
QList<int> VXGestureUnlockIndicator::selectedIndexes() const {
    QList<int> indexes;
    for (int i = 0; i < m_buttons.size(); ++i)
        if (m_buttons.at(i)->isChecked())
            indexes.append(i);
    return indexes;
}

} // namespace vexlo
