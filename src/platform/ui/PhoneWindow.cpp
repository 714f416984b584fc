/*
 * Hosts the root view controller in a fixed, phone-sized white window and turns the window's
 * visibility into lifecycle events. setRootViewController swaps the root's view in, and runs both
 * controllers' appearance callbacks only while the window is on screen; showEvent runs them for a
 * root set before the window showed. Minimising or hiding sends the app to the background, and
 * restoring or showing brings it back to the foreground.
 */
#include "PhoneWindow.h"

#include "AppWindow.h"
#include "Keyboard.h"
#include "Lifecycle.h"
#include "ViewController.h"

#include "platform/core/MainQueue.h"

#include <QEvent>

namespace vexlo::platform {

PhoneWindow::PhoneWindow(QWidget* parent) : QWidget(parent) {
    setFixedSize(AppWindow::screenSize());
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    AppWindow::setKeyWindow(this);
    Keyboard::followFocus();
}

PhoneWindow::~PhoneWindow() {
    if (AppWindow::keyWindow() == this)
        AppWindow::setKeyWindow(nullptr);
    if (m_root && m_ownsRoot)
        delete m_root.data();
}

void PhoneWindow::setRootViewController(ViewController* controller) {
    if (controller == m_root)
        return;
    // The old root, whether the window owns it, and whether the window is visible are read before
    // m_root changes, because the steps below still need them.
    QPointer<ViewController> old = m_root;
    const bool oldOwned = m_ownsRoot;
    const bool onScreen = isVisible();
    m_root = controller;
    m_ownsRoot = false;
    if (controller) {
        // A controller with no owner is parented to the window, which then deletes it on
        // destruction or lets it go once it is replaced.
        if (!ViewController::hasOwner(controller)) {
            controller->setParent(this);
            m_ownsRoot = true;
        }
        QWidget* view = controller->view();
        view->setParent(this);
        controller->setViewFrame(rect());
    }
    // Both begins run before the views swap and both ends run after it, so the outgoing root's
    // willDisappear comes before the incoming root's willAppear.
    if (onScreen) {
        if (old)
            old->beginAppearanceTransition(false, false);
        if (controller)
            controller->beginAppearanceTransition(true, false);
    }
    if (controller)
        controller->view()->show();
    if (old && old->isViewLoaded())
        old->view()->hide();
    if (onScreen) {
        if (old)
            old->endAppearanceTransition();
        if (controller)
            controller->endAppearanceTransition();
    }
    if (old && oldOwned) {
        old->view()->setParent(nullptr);
        // Its views and callbacks may still be on the stack of the caller.
        ViewController::releaseLater(old);
    }
}

void PhoneWindow::showEvent(QShowEvent*) {
    if (m_root && !m_root->isAppearing()) {
        m_root->beginAppearanceTransition(true, false);
        m_root->endAppearanceTransition();
    }
    Lifecycle::enterForeground();
}

void PhoneWindow::hideEvent(QHideEvent*) {
    // Hiding a minimised window is not a second trip to the background.
    if (!isMinimized())
        Lifecycle::enterBackground();
}

void PhoneWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange) {
        if (isMinimized())
            Lifecycle::enterBackground();
        else if (isVisible())
            Lifecycle::enterForeground();
    }
    QWidget::changeEvent(event);
}

void PhoneWindow::resizeEvent(QResizeEvent*) {
    if (m_root)
        m_root->setViewFrame(rect());
}

} // namespace vexlo::platform
