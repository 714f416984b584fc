/*
 * Builds the verify-login card. The constructor creates the close, cancel and confirm buttons, the
 * title and phone labels and the password field. willMoveToSuperview fills and styles them and
 * adds the three hairlines. resizeEvent then stacks them from top to bottom, but places nothing
 * until willMoveToSuperview has created the top hairline, so the styling step has to run before
 * any layout.
 */
#include "account/ConfirmView.h"

#include "base/session/UserInfoModel.h"
#include "platform/ui/StateButton.h"

#include <QLabel>
#include <QLineEdit>

namespace vexlo {

ConfirmView::ConfirmView() {
    setObjectName(QStringLiteral("ConfirmView"));
    closeButton = addButton();
    closeButton->setObjectName(QStringLiteral("closeButton"));
    titleLabel = new QLabel(this);
    phoneLabel = new QLabel(this);
    phoneLabel->setObjectName(QStringLiteral("phoneLabel"));
    loginPassword = new QLineEdit(this);
    loginPassword->setObjectName(QStringLiteral("loginPassword"));
    cancelButton = addButton();
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    confirmButton = addButton();
    confirmButton->setObjectName(QStringLiteral("confirmButton"));
}

// The phone number is read from the stored user here, not in the constructor, so the card shows
// whichever number is stored when it is attached.
void ConfirmView::willMoveToSuperview() {
    closeButton->setBackgroundImage(imageNamed(QStringLiteral("activity_icon_close.png")),
                                    platform::StateButton::Normal);
    setLabel(titleLabel);
    titleLabel->setText(QStringLiteral("验证登录"));
    m_topLine = addHairline();
    setLabel(phoneLabel);
    phoneLabel->setText(UserInfoModel::defaultUser()->userPhoneNumber());
    loginPassword->setPlaceholderText(QStringLiteral("请输入登录密码"));
    loginPassword->setEchoMode(QLineEdit::Password);
    loginPassword->setClearButtonEnabled(true);
    loginPassword->setStyleSheet(
        QStringLiteral("QLineEdit { border: 1px solid #cccccc; border-radius: 5px; padding: 0 6px; "
                       "background: white; }"));
    m_horizontalLine = addHairline();
    m_verticalLine = addHairline();
    styleFooterButtons(cancelButton, QStringLiteral("取消"), confirmButton, QStringLiteral("确定"));
    // Raised last so the hairlines created after it in this method cannot cover it.
    closeButton->raise();
}

void ConfirmView::resizeEvent(QResizeEvent* event) {
    PopupCard::resizeEvent(event);
    // m_topLine is set only in willMoveToSuperview, so a resize before the card is attached leaves
    // every child unplaced.
    if (!m_topLine)
        return;
    const int w = width();
    closeButton->setGeometry(w - 15 - 15, 15, 15, 15);
    titleLabel->setGeometry((w - 100) / 2, 15, 100, 15);
    m_topLine->setGeometry(0, 44, w, 1);
    phoneLabel->setGeometry(0, 45 + 18, w, 15);
    // Each row starts 18 px below the previous one, and bottom() is the last pixel row, hence the
    // +1. For example, the phone label at y 63 and 15 high ends at 77, so the field starts at 96.
    // The width is clamped to 0 on a very narrow card.
    loginPassword->setGeometry(7, phoneLabel->geometry().bottom() + 1 + 18, std::max(0, w - 14), 40);
    layoutFooter(loginPassword->geometry().bottom() + 1 + 18, m_horizontalLine, m_verticalLine, cancelButton,
                 confirmButton);
}

} // namespace vexlo
