#pragma once

#include <QString>

#include <functional>

class QMessageBox;
class QWidget;

namespace vexlo {

// A two-button alert: the tapped button comes back as 0 (cancel) or 1 (other).
class KZAlertView {
public:
    KZAlertView() = delete;

    // Shown window-modal over the target's window (the key window without a target). An empty title
    // leaves that button out; without a callback the buttons only close the alert. The callback runs
    // once, after the alert has closed. The alert frees itself when it closes.
    static QMessageBox* showAlertWithTarget(QWidget* target, const QString& title, const QString& withMessage,
                                            std::function<void(int)> clickButton, const QString& cancelButton,
                                            const QString& otherButton);
};

} // namespace vexlo
