/*
 * Builds the hotline popup card. The constructor creates the labels and both footer buttons.
 * willMoveToSuperview runs once, on first placement: it styles them, fills in the title and
 * number, adds the hairlines and connects the call button. resizeEvent lays everything out after
 * that. A tap on call removes the layer and hands a "tel:" link to the desktop.
 */
#include "account/PhoneCallView.h"

#include "account/CallActivityView.h"
#include "base/uikit/ShowTipManager.h"
#include "platform/core/AppConfig.h"
#include "platform/ui/StateButton.h"
#include "platform/ui/UrlOpener.h"

#include <QLabel>
#include <QLoggingCategory>
#include <QUrl>

Q_DECLARE_LOGGING_CATEGORY(lcAccount)

namespace vexlo {

PhoneCallView::PhoneCallView() {
    setObjectName(QStringLiteral("PhoneCallView"));
    titleLabel = new QLabel(this);
    phoneLabel = new QLabel(this);
    phoneLabel->setObjectName(QStringLiteral("phoneLabel"));
    cancelButton = addButton();
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    callPhoneButton = addButton();
    callPhoneButton->setObjectName(QStringLiteral("callPhoneButton"));
}

void PhoneCallView::willMoveToSuperview() {
    setLabel(titleLabel);
    titleLabel->setText(QStringLiteral("拨打Vexlo客服电话"));
    setLabel(phoneLabel);
    phoneLabel->setText(platform::AppConfig::hotline());
    m_horizontalLine = addHairline();
    m_verticalLine = addHairline();
    styleFooterButtons(cancelButton, QStringLiteral("取消"), callPhoneButton, QStringLiteral("呼叫"));
    connect(callPhoneButton, &QAbstractButton::clicked, this, [this] { callPhoneButtonClick(); });
}

void PhoneCallView::resizeEvent(QResizeEvent* event) {
    PopupCard::resizeEvent(event);
    // Before the card is completed the hairlines do not exist, so a resize lays nothing out.
    if (!m_horizontalLine)
        return;
    const int w = width();
    titleLabel->setGeometry(0, 30, w, 15);
    phoneLabel->setGeometry(0, 45, w, 15);
    // The footer line sits at 90: the number label ends at 60 (45 + 15), followed by a 30-pixel
    // gap.
    layoutFooter(60 + 30, m_horizontalLine, m_verticalLine, cancelButton, callPhoneButton);
}

void PhoneCallView::callPhoneButtonClick() {
    // The link is built before the layer is removed, while the label can still be read.
    const QUrl url(QStringLiteral("tel:") + phoneLabel->text());
    // The layer goes first; this card goes with it.
    if (auto* layer = qobject_cast<CallActivityView*>(parentWidget()))
        layer->removeFromSuperview();
    // The callback only reports: when opening fails, a tip is shown, because the card has already
    // gone.
    platform::UrlOpener::open(url, [](bool opened) {
        if (opened)
            return;
        qCInfo(lcAccount) << "nothing took the hotline call";
        ShowTipManager::showTip(kCannotCallTip);
    });
}

} // namespace vexlo
