#include "account/LengthFilter.h"

#include <QLineEdit>

namespace vexlo {

LengthFilter::LengthFilter(QLineEdit* field, int limit) : QValidator(field), m_field(field), m_limit(limit) {
    // The field's text before an edit: the validator only ever sees the text after it.
    m_lastText = field->text();
    connect(field, &QLineEdit::textChanged, this, [this](const QString& text) { m_lastText = text; });
    field->setValidator(this);
}

QValidator::State LengthFilter::validate(QString& input, int&) const {
    // Also asked without an edit (focus out, a check of the input): only a change is one.
    if (m_watcher && !m_lastText.isEmpty() && input != m_lastText)
        m_watcher(int(input.size()));
    if (m_lastText.isEmpty() || input.size() <= m_limit)
        return Acceptable;
    return Invalid;
}

} // namespace vexlo
