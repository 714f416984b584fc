/*
 * Builds the sheet's buttons, stacks them from the bottom of its window upward, and turns the
 * first tap into a single answer, after which the sheet hides and deletes itself. shownIn finds an
 * unanswered sheet among a window's children.
 */
#include "ActionSheet.h"

#include "FocusTrap.h"

#include "AppWindow.h"

#include <QEvent>
#include <QPainter>
#include <QPushButton>

namespace vexlo::platform {
namespace {

constexpr int kButtonHeight = 44;
constexpr int kMargin = 8;
constexpr int kGap = 8;

} // namespace

ActionSheet::ActionSheet(const QString& cancelTitle, const QStringList& otherTitles, std::function<void(int)> clicked)
    : m_titles(otherTitles), m_clicked(std::move(clicked)) {
    setAttribute(Qt::WA_DeleteOnClose);
    FocusTrap::install(this);
    QStringList all = otherTitles;
    all << cancelTitle;
    for (int i = 0; i < all.size(); ++i) {
        auto* button = new QPushButton(all.at(i), this);
        button->setFocusPolicy(Qt::NoFocus);
        // Cancel is appended last, so its index equals otherTitles.size(), the value
        // cancelButtonIndex() returns.
        const bool cancel = i == all.size() - 1;
        button->setStyleSheet(QStringLiteral("QPushButton{background:white;border:none;border-radius:6px;"
                                             "font-size:18px;color:#007aff;%1}"
                                             "QPushButton:pressed{background:#e5e5e5;}")
                                  .arg(cancel ? QStringLiteral("font-weight:bold;") : QString()));
        connect(button, &QPushButton::clicked, this, [this, i] { answer(i); });
        m_buttons << button;
    }
}

void ActionSheet::showInView(QWidget* window) {
    QWidget* target = window ? window : AppWindow::keyWindow();
    if (!target)
        return;
    setParent(target);
    // Covering the whole window lets the dimmed area take every click outside the buttons.
    setGeometry(target->rect());
    layoutButtons();
    show();
    raise();
}

QPushButton* ActionSheet::buttonAt(int index) const {
    return index >= 0 && index < m_buttons.size() ? m_buttons.at(index) : nullptr;
}

ActionSheet* ActionSheet::shownIn(const QWidget* window) {
    if (!window)
        return nullptr;
    for (QObject* child : window->children()) {
        // An answered sheet stays a child until its deferred deletion runs, so it is skipped.
        if (auto* sheet = qobject_cast<ActionSheet*>(child); sheet && !sheet->m_answered)
            return sheet;
    }
    return nullptr;
}

bool ActionSheet::event(QEvent* event) {
    // Re-laid out on resize so the stack stays at the bottom.
    if (event->type() == QEvent::Resize)
        layoutButtons();
    // The dimmed area takes every touch and does nothing with it.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)
        return true;
    return QWidget::event(event);
}

void ActionSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 102));
}

void ActionSheet::layoutButtons() {
    int y = height() - kMargin;
    // Bottom-up with cancel first: at height 667 cancel spans 615 to 659, the kGap of 8 puts the
    // last choice at 563 to 607, and the choices above are 1 pixel apart.
    for (int i = int(m_buttons.size()) - 1; i >= 0; --i) {
        y -= kButtonHeight;
        m_buttons.at(i)->setGeometry(kMargin, y, width() - 2 * kMargin, kButtonHeight);
        // The cancel button stands apart from the choices.
        y -= i == m_buttons.size() - 1 ? kGap : 1;
    }
}

void ActionSheet::answer(int index) {
    if (m_answered)
        return;
    m_answered = true;
    // Hidden and queued for deletion before the callback, so the callback can show a new sheet
    // that shownIn finds instead of this one.
    hide();
    deleteLater();
    if (m_clicked)
        m_clicked(index);
}

} // namespace vexlo::platform
