/*
 * Fills one other-product row from a dictionary: an icon, a title, a detail line and an orange
 * count badge. setInfoDict keeps the dictionary, reads each key as text through textValue, and
 * shows the badge only for a non-zero count. layoutCell places every part against the row's
 * current width.
 */
#include "OtherProductCell.h"

#include "HomeLook.h"
#include "NumberText.h"
#include "RoundedButton.h"
#include "base/uikit/KZExtension.h"

#include <QLabel>

namespace vexlo {
namespace {
const QString kImageKey = QStringLiteral("image");
const QString kTitleKey = QStringLiteral("title");
const QString kDetailTitleKey = QStringLiteral("detailTitle");
const QString kCountKey = QStringLiteral("count");

// A value of the dictionary as text: texts and numbers read as text, anything else is empty.
QString textValue(const QVariantMap& dict, const QString& key) {
    const QVariant value = dict.value(key);
    if (!value.isValid() || value.isNull())
        return {};
    // Only text and number types pass: an int count of 3 reads as "3", while a bool, list or map
    // under a key gives empty text.
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return value.toString();
    default:
        return {};
    }
}
} // namespace

OtherProductCell::OtherProductCell(QWidget* parent) : HomeTableCell(kRowHeight, parent) {
    otherImageView = makeLabel("otherImageView", 12, 0xFF323232);
    otherImageView->setScaledContents(true);
    otherTitleLabel = makeLabel("otherTitleLabel", 15, 0xFF323232);
    otherDetailTitleLabel = makeLabel("otherDetailTitleLabel", 12, 0xFFA6A6A6);
    const QColor orange = KZExtension::colorWithInt(0xFFFF6622);
    auto* badge = new RoundedButton(QString(), orange, orange, this);
    // A radius of 9 on the 18 px high badge rounds its ends fully.
    badge->setCornerRadius(9);
    // A view, not a control: clicks go to the row.
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    otherCountBgView = badge;
    otherCountBgView->setObjectName(QStringLiteral("otherCountBgView"));
    otherCountLabel = makeLabel("otherCountLabel", 11, 0xFFFFFFFF, Qt::AlignHCenter);
    otherCountLabel->setParent(otherCountBgView);
    // Hidden until a dictionary with a non-zero count arrives.
    otherCountBgView->hide();
    layoutCell();
}

void OtherProductCell::layoutCell() {
    const int w = width();
    otherImageView->setGeometry(15, 10, 40, 40);
    // The text columns start after the 40 px icon and stop 83 px from the right edge, clear of the
    // badge.
    otherTitleLabel->setGeometry(67, 9, w - 150, 22);
    otherDetailTitleLabel->setGeometry(67, 31, w - 150, 20);
    // The badge ends 20 px from the right edge and is centred vertically in the 60 px row.
    otherCountBgView->setGeometry(w - 60, 21, 40, 18);
    otherCountLabel->setGeometry(0, 0, 40, 18);
}

void OtherProductCell::setInfoDict(const QVariantMap& infoDict) {
    m_infoDict = infoDict;
    otherImageView->setPixmap(HomeLook::imageNamed(textValue(infoDict, kImageKey)));
    otherTitleLabel->setText(textValue(infoDict, kTitleKey));
    otherDetailTitleLabel->setText(textValue(infoDict, kDetailTitleKey));
    const QString count = textValue(infoDict, kCountKey);
    // The badge needs a count whose leading integer is not zero: "0" and "abc" hide it, while
    // "2.5" reads as 2 and shows the text "2.5".
    const bool showBadge = !count.isEmpty() && NumberText::readInteger(count) != 0;
    otherCountLabel->setText(showBadge ? count : QString());
    otherCountLabel->setVisible(showBadge);
    otherCountBgView->setVisible(showBadge);
}

} // namespace vexlo
