#pragma once

#include "account/LoginBaseViewController.h"
#include "platform/ui/StateButton.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace vexlo {

// Sign-in with a phone number and an SMS code ("验证并登录"). A picture code asked for by the code
// request or by the login itself always leads to a new SMS code, never to a repeated login.
// Pushed onto the login screen's stack.
class ConformCodeLoginViewController : public LoginBaseViewController {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("登录");
    static inline const QString kBadPhoneTip = QStringLiteral("手机格式不对，请重新输入密码");

    explicit ConformCodeLoginViewController(QObject* parent = nullptr);

    QPointer<QLineEdit> teleponeNumber;
    QPointer<platform::StateButton> getConfirmCode;
    QPointer<QLineEdit> conformCodeText;
    QPointer<QPushButton> conformLoginButton;

    QString tokencode() const { return m_tokencode; }

    void getConfirmodeFirst() override;
    void getConfirmCodeSecond(const QString& validcode) override;
    void loginConformButton();
    void confirmTextFieldDidChange();

protected:
    void viewDidLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void confirgureSubView();
    void configurationLoginUI();
    void layoutPage();
    // The code field's rule, judged on each edit of a non-empty field by the length after it.
    void codeEdited(int length);
    void sendCodeRequest(const QString& validcode, bool withPicture);

    QString m_tokencode;
    QLabel* m_header = nullptr;
    QWidget* m_panel = nullptr;
    QLabel* m_phoneTitle = nullptr;
    QLabel* m_codeTitle = nullptr;
    QWidget* m_buttonLine = nullptr;
    QWidget* m_line = nullptr;
};

} // namespace vexlo
