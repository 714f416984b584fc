#include "Keyboard.h"

#include "AppWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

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
    static Keyboard* keyboard = new Keyboard(QCoreApplication::instance());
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
    instance()->show(height);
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
    connect(qApp, &QApplication::focusChanged, keyboard, &Keyboard::focusChanged);
}

void Keyboard::focusChanged(QWidget*, QWidget* now) {
    // The phone posts will-show again when focus moves from one field to another.
    if (takesText(now) && inKeyWindow(now))
        show(m_visible ? m_frame.height() : kDefaultHeight);
    else
        hide();
}

} // namespace vexlo::platform
