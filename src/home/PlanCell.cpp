/*
 * Builds a row of two icon buttons side by side, split by a 1-pixel divider. Each button carries
 * its tag as a view property, and a click hands that tag to selectedButtonBlock. The buttons draw
 * no fill until pressed, when they show a light grey.
 */
#include "PlanCell.h"

#include "HomeLook.h"
#include "RoundedButton.h"
#include "base/uikit/KZExtension.h"
#include "platform/ui/ViewTags.h"

#include <QPushButton>

namespace vexlo {

PlanCell::PlanCell(QWidget* parent) : HomeTableCell(kRowHeight, parent) {
    // The handler captures the button itself, so buttonPressed can read its tag back.
    auto make = [&](int tag, const QString& title, const char* icon) {
        auto* button = new RoundedButton(title, Qt::transparent, KZExtension::colorWithInt(0xFFF1F2F3), this);
        button->setObjectName(QStringLiteral("planButton%1").arg(tag));
        platform::setViewTag(button, tag);
        button->setIcon(HomeLook::imageNamed(QLatin1String(icon)));
        button->setIconSize(QSize(28, 28));
        HomeLook::setTextLook(button, 14, 0xFF323232);
        connect(button, &QPushButton::clicked, this, [this, button] { buttonPressed(button); });
        return button;
    };
    m_about = make(kAboutTag, QStringLiteral("了解我们"), "mm_icon_plan_about");
    m_safety = make(kSafetyTag, QStringLiteral("安全保障"), "mm_icon_plan_safe");
    m_divider = new QWidget(this);
    m_divider->setAutoFillBackground(true);
    QPalette pal = m_divider->palette();
    pal.setColor(QPalette::Window, QColor(0xF1, 0xF2, 0xF3));
    m_divider->setPalette(pal);
    layoutCell();
}

// Any tag other than 1 or 2 gives null.
QPushButton* PlanCell::button(int tag) const {
    return tag == kAboutTag ? m_about : tag == kSafetyTag ? m_safety : nullptr;
}

void PlanCell::layoutCell() {
    // With an odd width the right button gets the extra pixel: 375 gives 187 and 188. The divider
    // is inset 12 pixels at the top and the bottom.
    const int half = width() / 2;
    m_about->setGeometry(0, 0, half, height());
    m_safety->setGeometry(half, 0, width() - half, height());
    m_divider->setGeometry(half, 12, 1, height() - 24);
}

// The tag is read back from the property that setViewTag stored in the constructor.
void PlanCell::buttonPressed(QAbstractButton* sender) {
    if (selectedButtonBlock)
        selectedButtonBlock(platform::viewTag(sender));
}

} // namespace vexlo
