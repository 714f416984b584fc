/*
 * Builds a self-deleting QMessageBox with up to two buttons, opens it window-modal and returns it
 * at once; a finished handler maps the clicked button to 0 or 1 and posts the callback to the main
 * queue.
 */
#include "KZAlertView.h"

#include "platform/core/MainQueue.h"
#include "platform/ui/AppWindow.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace vexlo {

QMessageBox* KZAlertView::showAlertWithTarget(QWidget* target, const QString& title, const QString& withMessage,
                                              std::function<void(int)> clickButton, const QString& cancelButton,
                                              const QString& otherButton) {
    // A target is replaced by its top-level window, so the alert covers the whole window rather
    // than one widget.
    QWidget* parent = target ? target->window() : platform::AppWindow::keyWindow();
    auto* alert = new QMessageBox(parent);
    alert->setObjectName(QStringLiteral("KZAlertView"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowTitle(title);
    alert->setText(title);
    alert->setInformativeText(withMessage);
    alert->setTextFormat(Qt::PlainText);
    alert->setIcon(QMessageBox::NoIcon);

    // QPointer lets the finished handler compare against a live button or null, never against a
    // freed one.
    QPointer<QAbstractButton> cancel;
    QPointer<QAbstractButton> other;
    if (!cancelButton.isEmpty())
        cancel = alert->addButton(cancelButton, QMessageBox::RejectRole);
    if (!otherButton.isEmpty())
        other = alert->addButton(otherButton, QMessageBox::AcceptRole);
    // Enter presses the other button and Escape the cancel button, each only when that button
    // exists.
    if (other)
        alert->setDefaultButton(qobject_cast<QPushButton*>(other.data()));
    if (cancel)
        alert->setEscapeButton(cancel);

    QObject::connect(alert, &QMessageBox::finished, alert,
                     [alert, cancel, other, clickButton = std::move(clickButton)] {
                         QAbstractButton* button = alert->clickedButton();
                         // A finish with no clicked button, or with one that is neither of the
                         // two, leaves index at -1 and posts no callback.
                         int index = -1;
                         if (button && button == cancel)
                             index = 0;
                         else if (button && button == other)
                             index = 1;
                         // Reported from the main queue, once the alert is closed: the callback may show the next alert
                         // or tear down the window the alert belongs to.
                         if (index >= 0 && clickButton)
                             platform::MainQueue::post([clickButton, index] { clickButton(index); });
                     });
    alert->open();
    return alert;
}

} // namespace vexlo
