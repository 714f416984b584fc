/*
 * Builds the card shown after too many wrong gesture patterns. The constructor removes the stored
 * ticket and creates the relogin button. willMoveToSuperview adds the two text lines, a hairline
 * and the button title, and resizeEvent places them.
 */
#include "account/ReLoginView.h"

#include "base/session/UserInfoModel.h"
#include "base/uikit/KZExtension.h"
#include "platform/ui/StateButton.h"

#include <QLabel>

namespace vexlo {

ReLoginView::ReLoginView() {
    setObjectName(QStringLiteral("ReLoginView"));
    UserInfoModel::defaultUser()->removeUserPPU();
    reloginButton = addButton();
    reloginButton->setObjectName(QStringLiteral("reloginButton"));
}

void ReLoginView::willMoveToSuperview() {
    m_firstLine = new QLabel(QStringLiteral("你已连续5次输错手势,手势密码已关闭,"), this);
    setLabel(m_firstLine);
    m_secondLine = new QLabel(QStringLiteral("请重新登录"), this);
    setLabel(m_secondLine);
    m_line = addHairline();
    reloginButton->setText(QStringLiteral("重新登录"));
    reloginButton->setTitleColor(KZExtension::colorWithInt(kRightTitleColor), platform::StateButton::Normal);
    m_firstLine->show();
    m_secondLine->show();
}

void ReLoginView::resizeEvent(QResizeEvent* event) {
    PopupCard::resizeEvent(event);
    // The labels and line are made only in willMoveToSuperview, so until then they are null and
    // nothing is laid out.
    if (!m_line)
        return;
    const int w = width();
    m_firstLine->setGeometry(10, 30, std::max(0, w - 20), 15);
    m_secondLine->setGeometry(10, 49, std::max(0, w - 20), 15);
    // The hairline sits at 94: the second line ends at 64 (49 + 15), plus 30. The button starts
    // one pixel below it, is inset 7 on each side and fills down to the bottom.
    m_line->setGeometry(0, 64 + 30, w, 1);
    reloginButton->setGeometry(7, 95, std::max(0, w - 14), std::max(0, height() - 95));
}

} // namespace vexlo
