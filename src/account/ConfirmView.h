#pragma once

#include "account/PopupCard.h"
#include "platform/ui/StateButton.h"
#include "platform/ui/ViewController.h"
#include <QLabel>
#include <QLineEdit>

#include <QPointer>

class QLineEdit;

namespace vexlo {

// The verify-login card: the stored phone number and a password field, "取消" and "确定". Shown by
// CallActivityView::showConfrimLoginActivityInViewController before a new gesture pattern may be set.
class ConfirmView : public PopupCard {
    Q_OBJECT
public:
    static constexpr int kTop = 60;
    static constexpr int kSideInset = 65;
    static constexpr int kHeight = 194;

    ConfirmView();

    QPointer<platform::ViewController> showController;
    QPointer<platform::StateButton> closeButton;
    QPointer<QLabel> titleLabel;
    QPointer<QLabel> phoneLabel;
    QPointer<QLineEdit> loginPassword;
    QPointer<platform::StateButton> cancelButton;
    QPointer<platform::StateButton> confirmButton;

protected:
    void willMoveToSuperview() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_topLine = nullptr;
    QWidget* m_horizontalLine = nullptr;
    QWidget* m_verticalLine = nullptr;
};

} // namespace vexlo
