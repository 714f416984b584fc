#pragma once

#include <QPointer>
#include <QValidator>

#include <functional>

class QLineEdit;

namespace vexlo {

// The input screens' length limit on a field: an edit is taken when the field is empty before it
// (a paste of any length), or when the text after it has at most `limit` UTF-16 units; otherwise it
// is refused as a whole, never cut. A field that asks for the number pad (Qt::ImhDigitsOnly, only a
// hint to an input method) takes digits only, typed or pasted, as a number pad gives nothing else:
// an edit that would leave anything but 0-9 in it is refused as a whole.
class LengthFilter : public QValidator {
    Q_OBJECT
public:
    static constexpr int kPhoneLimit = 11;
    static constexpr int kPasswordLimit = 16;
    static constexpr int kSmsCodeLimit = 6;

    // Installs itself on the field.
    LengthFilter(QLineEdit* field, int limit);

    State validate(QString& input, int& pos) const override;

    // Told the length after each edit of a field that held text before it, taken or refused.
    void setEditWatcher(std::function<void(int length)> watcher) { m_watcher = std::move(watcher); }

private:
    QPointer<QLineEdit> m_field;
    QString m_lastText;
    int m_limit;
    std::function<void(int)> m_watcher;
};

} // namespace vexlo
