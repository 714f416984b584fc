/*
 * Holds the single picture-code card: a text field, the picture on a button inside the field's
 * right end, and cancel, confirm and close buttons. The constructor makes the field and buttons.
 * willMoveToSuperview adds the title, styling and hairlines. resizeEvent places everything once
 * the title exists. setPicture and picture keep the image as the picture button's Normal-state
 * background.
 */
#include "account/VerificationcodeView.h"

#include "account/LoginBaseViewController.h"
#include "platform/ui/StateButton.h"

#include <QLabel>
#include <QLineEdit>

namespace vexlo {

VerificationcodeView* VerificationcodeView::defaultVerificationCode() {
    // The QPointer goes null when the card is destroyed, so the next call makes a fresh card
    // instead of returning a dangling pointer.
    static QPointer<VerificationcodeView> shared;
    if (!shared)
        shared = new VerificationcodeView;
    return shared;
}

VerificationcodeView::VerificationcodeView() {
    setObjectName(QStringLiteral("VerificationcodeView"));
    verificationcodeText = new QLineEdit(this);
    verificationcodeText->setObjectName(QStringLiteral("verificationcodeText"));
    showVerificationcodebutton = addButton();
    showVerificationcodebutton->setObjectName(QStringLiteral("showVerificationcodebutton"));
    cancelButton = addButton();
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    confirmButton = addButton();
    confirmButton->setObjectName(QStringLiteral("confirmButton"));
    closeButton = addButton();
    closeButton->setObjectName(QStringLiteral("closeButton"));
}

void VerificationcodeView::willMoveToSuperview() {
    m_titleLabel = new QLabel(kTitle, this);
    setLabel(m_titleLabel);
    closeButton->setBackgroundImage(imageNamed(QStringLiteral("activity_icon_close")), platform::StateButton::Normal);
    verificationcodeText->setPlaceholderText(kTitle);
    verificationcodeText->setFrame(true);
    // The right padding of kPictureWidth + 6 = 90 keeps typed text clear of the 84-wide picture
    // laid over the field.
    verificationcodeText->setStyleSheet(
        QStringLiteral("QLineEdit { border: 1px solid #cccccc; border-radius: 5px; padding: 0 %1px 0 6px; "
                       "background: white; }")
            .arg(kPictureWidth + 6));
    m_horizontalLine = addHairline();
    m_verticalLine = addHairline();
    styleFooterButtons(cancelButton, QStringLiteral("取消"), confirmButton, QStringLiteral("确定"));
    // The picture sits inside the field's right end.
    showVerificationcodebutton->raise();
    closeButton->raise();
    m_titleLabel->show();
}

void VerificationcodeView::resizeEvent(QResizeEvent* event) {
    PopupCard::resizeEvent(event);
    // Resizes that come before willMoveToSuperview has made the title are ignored.
    if (!m_titleLabel)
        return;
    const int w = width();
    m_titleLabel->setGeometry((w - 200) / 2, 15, 200, 15);
    closeButton->setGeometry(w - 15 - 15, 15, 15, 15);
    const QRect field(10, 30 + 30, std::max(0, w - 20), 40);
    verificationcodeText->setGeometry(field);
    // At kWidth 300 the field is (10, 60, 280, 40) and field.right() is 289. The picture therefore
    // lands at x = 289 + 1 - 3 - 84 = 203, y = 63, size 84 x 34, and the footer starts at y = 99 +
    // 1 + 30 = 130.
    showVerificationcodebutton->setGeometry(field.right() + 1 - 3 - kPictureWidth, field.top() + 3, kPictureWidth,
                                            field.height() - 6);
    layoutFooter(field.bottom() + 1 + 30, m_horizontalLine, m_verticalLine, cancelButton, confirmButton);
}

void VerificationcodeView::setPicture(const QPixmap& picture) {
    showVerificationcodebutton->setBackgroundImage(picture, platform::StateButton::Normal);
}

QPixmap VerificationcodeView::picture() const {
    return showVerificationcodebutton->backgroundImage(platform::StateButton::Normal);
}

} // namespace vexlo
