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
    if (m_lastText.isEmpty() || input.size() <= m_limit)
        return Acceptable;
    return Invalid;
}

} // namespace vexlo
