#include "account/LengthFilter.h"

#include <QLineEdit>

#include <algorithm>

namespace vexlo {
namespace {

bool onlyDigits(const QString& text) {
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

LengthFilter::LengthFilter(QLineEdit* field, int limit) : QValidator(field), m_field(field), m_limit(limit) {
    // The field's text before an edit: the validator only ever sees the text after it.
    m_lastText = field->text();
    connect(field, &QLineEdit::textChanged, this, [this](const QString& text) { m_lastText = text; });
    field->setValidator(this);
}

QValidator::State LengthFilter::validate(QString& input, int&) const {
    // Also asked without an edit (focus out, a check of the input): only a change is one.
    const bool edited = input != m_lastText;
    // A number pad types nothing else, so such an edit never reaches the watcher either.
    if (edited && m_field && (m_field->inputMethodHints() & Qt::ImhDigitsOnly) && !onlyDigits(input))
        return Invalid;
    if (m_watcher && !m_lastText.isEmpty() && edited)
        m_watcher(int(input.size()));
    if (m_lastText.isEmpty() || input.size() <= m_limit)
        return Acceptable;
    return Invalid;
}

} // namespace vexlo
