#include "Keyboard.h"

#include <QPointer>

#include "AppWindow.h"
#include "FilterEvents.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace vexlo::platform {
namespace {

QSize screen() {
    QWidget* window = AppWindow::keyWindow();
    return window ? window->size() : AppWindow::screenSize();
}

bool takesText(const QWidget* widget) {
    if (!widget)
        return false;
    if (auto* line = qobject_cast<const QLineEdit*>(widget))
        return !line->isReadOnly();
    if (auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->isReadOnly();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    return false;
}

bool inKeyWindow(const QWidget* widget) {
    QWidget* window = AppWindow::keyWindow();
    return widget && window && (widget == window || window->isAncestorOf(widget));
}

} // namespace

Keyboard::Keyboard(QObject* parent) : QObject(parent) {}

Keyboard* Keyboard::instance() {
    static QPointer<Keyboard> keyboard;
    if (!keyboard)
        keyboard = new Keyboard(QCoreApplication::instance());
    return keyboard;
}

void Keyboard::show(int height) {
    const QSize size = screen();
    KeyboardInfo info;
    info.beginFrame = m_visible ? m_frame : QRect(0, size.height(), size.width(), height);
    info.endFrame = QRect(0, size.height() - height, size.width(), height);
    m_visible = true;
    m_frame = info.endFrame;
    emit willShow(info);
    emit didShow(info);
}

void Keyboard::hide() {
    m_simulatedPanel = -1;
    if (!m_visible)
        return;
    const QSize size = screen();
    KeyboardInfo info;
    info.beginFrame = m_frame;
    info.endFrame = QRect(0, size.height(), size.width(), m_frame.height());
    m_visible = false;
    m_frame = {};
    emit willHide(info);
    emit didHide(info);
}

void Keyboard::simulateShow(int height) {
    instance()->m_simulatedPanel = std::max(0, height);
    instance()->show(height);
}

int Keyboard::panelHeight() const {
    if (m_simulatedPanel >= 0)
        return m_simulatedPanel;
    // Only a panel really shown covers anything; an empty rectangle is a panel of unknown size.
    const QInputMethod* method = QGuiApplication::inputMethod();
    if (!method || !method->isVisible())
        return 0;
    return std::max(0, int(std::lround(method->keyboardRectangle().height())));
}

void Keyboard::followPanel() {
    if (m_visible && panelHeight() != m_frame.height())
        show(panelHeight());
}

void Keyboard::simulateHide() {
    instance()->hide();
}

void Keyboard::resignFirstResponder() {
    if (QWidget* focused = QApplication::focusWidget(); focused && inKeyWindow(focused))
        focused->clearFocus();
    instance()->hide();
}

void Keyboard::followFocus() {
    Keyboard* keyboard = instance();
    if (keyboard->m_following)
        return;
    keyboard->m_following = true;
    keyboard->m_focused = QApplication::focusWidget();
    qApp->installEventFilter(keyboard);
    QInputMethod* method = QGuiApplication::inputMethod();
    connect(method, &QInputMethod::visibleChanged, keyboard, &Keyboard::followPanel);
    connect(method, &QInputMethod::keyboardRectangleChanged, keyboard, &Keyboard::followPanel);
}

bool Keyboard::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        m_tabbing = key == Qt::Key_Tab || key == Qt::Key_Backtab;
        return false;
    }
    if (type == QEvent::MouseButtonPress) {
        m_tabbing = false;
        // A click into the field that already has focus (given back by the window's activation)
        // is the phone's tap into it.
        QWidget* widget = QApplication::focusWidget();
        if (!m_visible && widget && eventIsFor(event, QEvent::MouseButtonPress, watched, widget) && takesText(widget) &&
            widget->hasFocus() && inKeyWindow(widget))
            show(panelHeight());
        return false;
    }
    if (type != QEvent::FocusIn && type != QEvent::FocusOut)
        return false;
    // A widget's focus-in arrives while it is the focus widget, its focus-out after that moved on.
    // Focus events of other objects (items inside a web view, windows) are not ours.
    QWidget* widget = nullptr;
    if (type == QEvent::FocusIn) {
        widget = QApplication::focusWidget();
        if (!eventIsFor(event, QEvent::FocusIn, watched, widget))
            return false;
        m_focused = widget;
    } else {
        if (!m_focused || !eventIsFor(event, QEvent::FocusOut, watched, m_focused))
            return false;
        widget = m_focused;
    }
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return false;
    // Qt also moves focus "by tab" when the focused widget is hidden; only the tab key counts.
    if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) && !m_tabbing)
        return false;
    if (!inKeyWindow(widget))
        return false;
    if (type == QEvent::FocusIn) {
        // The phone posts will-show again when focus moves from one field to another.
        if (takesText(widget))
            show(panelHeight());
        else
            hide();
    } else if (takesText(widget)) {
        // Focus may be on its way to another field: decide once it has arrived.
        QMetaObject::invokeMethod(this, &Keyboard::followCurrentFocus, Qt::QueuedConnection);
    }
    return false;
}

void Keyboard::followCurrentFocus() {
    QWidget* window = AppWindow::keyWindow();
    QWidget* focused = window ? window->focusWidget() : nullptr;
    if (!focused || !focused->hasFocus() || !takesText(focused))
        hide();
}

} // namespace vexlo::platform
