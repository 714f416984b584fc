/*
 * Builds the styled texts of the product rows and puts them into labels. Each builder places its
 * colour or font run by counting characters back from the end of the finished text. This way the
 * run lands on the count or the unit whatever its length.
 */
#include "ProductTexts.h"

#include "AttributedLabel.h"
#include "base/uikit/KZExtension.h"

#include <QLabel>

namespace vexlo::ProductTexts {
namespace {

// Number of leading characters coloured kLeadColor.
constexpr int kLeadLength = 4;

// For count "12", c is "12人" (3 characters) and the text "已有 12人 购买" has 9. The grey run therefore
// starts at 9 − 3 − 3 = 3 and covers 3 characters, which is "12人".
AttributedText buyers(const QString& format, const QString& count) {
    const QString c = count + QStringLiteral("人");
    AttributedText text(format.arg(c));
    text.setColor(0, kLeadLength, KZExtension::colorWithInt(kLeadColor));
    // The count stands just before the last three characters (" 购买").
    text.setColor(text.text().size() - 3 - c.size(), c.size(), KZExtension::colorWithInt(kCountColor));
    return text;
}

} // namespace

AttributedText buyersText(const QString& count) {
    return buyers(QStringLiteral("已有 %1 购买"), count);
}

AttributedText newcomerBuyersText(const QString& count) {
    return buyers(QStringLiteral("新手专享 已有 %1 购买"), count);
}

// For "8.5", the text "8.5%" has 4 characters, so the small font covers index 3 only.
AttributedText yieldText(const QString& yield) {
    AttributedText text(yield + QStringLiteral("%"));
    text.setFontPixelSize(text.text().size() - 1, 1, kSmallFontPx);
    return text;
}

// For "30" and "天", the small font covers index 2, the whole unit.
AttributedText termText(const QString& term, const QString& unit) {
    AttributedText text(term + unit);
    text.setFontPixelSize(text.text().size() - unit.size(), unit.size(), kSmallFontPx);
    return text;
}

// A null label is ignored. An AttributedLabel takes the runs directly, and any other QLabel gets
// the HTML form as rich text.
void show(QLabel* label, const AttributedText& text) {
    if (!label)
        return;
    if (auto* runs = qobject_cast<AttributedLabel*>(label)) {
        runs->setAttributedText(text);
        return;
    }
    label->setTextFormat(Qt::RichText);
    label->setText(text.toHtml());
}

} // namespace vexlo::ProductTexts
