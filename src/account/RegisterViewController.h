#pragma once

#include "account/LoginBaseViewController.h"
#include "platform/ui/StateButton.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace vexlo {

// "快速注册": a new account from a phone number, an SMS code and a password; an accepted
// registration signs the new user in at once. Pushed onto the login screen's stack.
class RegisterViewController : public LoginBaseViewController {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("快速注册");
    static inline const QString kBadPhoneTip = QStringLiteral("手机格式不对，请重新输入手机号");

    explicit RegisterViewController(QObject* parent = nullptr);

    QPointer<QLineEdit> mobileNumber;
    QPointer<QLineEdit> confirmText;
    QPointer<QLineEdit> passWord;
    QPointer<platform::StateButton> getConfirmCode;
    QPointer<QPushButton> registerButton;

    // The token of the last SMS-code reply; empty until one arrives.
    QString tokencode() const { return m_tokencode; }

    void getConfirmodeFirst() override;
    void getConfirmCodeSecond(const QString& validcode) override;
    void rigisterButton();
    void loginAction();
    void mobileTextFieldDidChange();
    void passwordTextFieldDidChange();

protected:
    void viewDidLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void confirgureSubView();
    void configurationInputTextField();
    void layoutPage();
    void sendCodeRequest(const QString& validcode, bool withPicture);

    QString m_tokencode;
    QLabel* m_header = nullptr;
    QWidget* m_panel = nullptr;
    QLabel* m_phoneTitle = nullptr;
    QLabel* m_codeTitle = nullptr;
    QLabel* m_passwordTitle = nullptr;
    QWidget* m_buttonLine = nullptr;
    QWidget* m_line1 = nullptr;
    QWidget* m_line2 = nullptr;
};

} // namespace vexlo
