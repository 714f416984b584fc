#pragma once

#include "account/LoginBaseViewController.h"
#include "account/PopupCard.h"
#include "platform/ui/StateButton.h"
#include <QLabel>
#include <QLineEdit>

#include <QPointer>

class QLineEdit;

namespace vexlo {

// The one picture-code card of the process: a field for the 4 characters, the picture on a button
// at the field's right end (a tap asks for a new picture), "取消", "确定" and a close button. It calls
// back the login-family screen that appeared last (displayController). The presenter
// (CallActivityView) places it, wires its buttons and closes it.
class VerificationcodeView : public PopupCard {
    Q_OBJECT
public:
    static constexpr int kWidth = 300;
    static constexpr int kHeight = 180;
    static constexpr int kPictureWidth = 84;
    static inline const QString kTitle = QStringLiteral("请输入图片验证码");

    // The shared card, made on first use. (Should the view it was laid on be destroyed with it, a
    // new one is made.)
    static VerificationcodeView* defaultVerificationCode();

    LoginBaseViewController* displayController() const { return m_displayController; }
    void setDisplayController(LoginBaseViewController* controller) { m_displayController = controller; }

    QPointer<QLineEdit> verificationcodeText;
    QPointer<platform::StateButton> showVerificationcodebutton;
    QPointer<platform::StateButton> cancelButton;
    QPointer<platform::StateButton> confirmButton;
    QPointer<platform::StateButton> closeButton;

    // The picture as the picture button shows it.
    void setPicture(const QPixmap& picture);
    QPixmap picture() const;

protected:
    void willMoveToSuperview() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    VerificationcodeView();

    QPointer<LoginBaseViewController> m_displayController;
    QLabel* m_titleLabel = nullptr;
    QWidget* m_horizontalLine = nullptr;
    QWidget* m_verticalLine = nullptr;
};

} // namespace vexlo
