#pragma once

#include "AttributedText.h"

#include <QString>

class QLabel;

namespace vexlo::ProductTexts {

inline constexpr quint32 kLeadColor = 0xFF323232;
inline constexpr quint32 kCountColor = 0xFF757C85;
inline constexpr int kSmallFontPx = 9;

// "已有 12人 购买": the leading characters in the dark text colour, the count with its "人" in grey.
AttributedText buyersText(const QString& count);
// "新手专享 已有 12人 购买", the newcomer row's form.
AttributedText newcomerBuyersText(const QString& count);
// "8.5%": the percent sign in the small font.
AttributedText yieldText(const QString& yield);
// "30天": the unit in the small font.
AttributedText termText(const QString& term, const QString& unit);

// Shows the styled text in the label as escaped rich text.
void show(QLabel* label, const AttributedText& text);

} // namespace vexlo::ProductTexts
