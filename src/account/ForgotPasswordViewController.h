#pragma once

#include "account/LoginBaseViewController.h"
#include "platform/ui/StateButton.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace vexlo {

// "找回密码": a new login password for a phone number, proven by an SMS code. An accepted reset
// signs the user in, closes the login screens and asks for a gesture pattern when the phone has
// none. Pushed onto the login screen's stack.
class ForgotPasswordViewController : public LoginBaseViewController {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("找回密码");
    static inline const QString kBadPhoneTip = QStringLiteral("手机格式不对，请重新输入密码");

    explicit ForgotPasswordViewController(QObject* parent = nullptr);

    QPointer<QPushButton> resetPassword;
    QPointer<QLineEdit> mobileNumber;
    QPointer<platform::StateButton> encryptionButton;
    QPointer<QLineEdit> confirmCode;
    QPointer<QLineEdit> freshPassWord;
    QPointer<platform::StateButton> getConfirmCode;

    QString tokencode() const { return m_tokencode; }

    void getConfirmodeFirst() override;
    void getConfirmCodeSecond(const QString& validcode) override;
    void resetPasswordPressed();
    void encryptionButtonPressed();
    void confirmTextFieldDidChange();
    void resetPasswordTextFieldDidChange();

protected:
    void viewDidLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void confirgureSubView();
    void configurationInputTextField();
    void layoutPage();
    void sendCodeRequest(const QString& validcode, bool withPicture);
    // The reset's reply with code 0, for the phone the reset was sent for.
    // The session side of an accepted reset runs whether or not `screen` is still there; only the
    // screen's own steps (tips, closing the login stack, the gesture setting) need it.
    static void resetAccepted(const QPointer<ForgotPasswordViewController>& screen, const QString& ticket,
                              const QString& phone);

    QString m_tokencode;
    QWidget* m_panel = nullptr;
    QLabel* m_phoneTitle = nullptr;
    QLabel* m_codeTitle = nullptr;
    QLabel* m_passwordTitle = nullptr;
    QWidget* m_buttonLine = nullptr;
    QWidget* m_line1 = nullptr;
    QWidget* m_line2 = nullptr;
};

} // namespace vexlo
