#include "NumberText.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <limits>

namespace vexlo::NumberText {

QString numberPrefix(const QString& text) {
    static const QRegularExpression number(
        QStringLiteral("^\\s*([+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?)"));
    const auto match = number.match(text);
    return match.hasMatch() ? match.captured(1) : QString();
}

float readFloat(const QString& text) {
    const QString prefix = numberPrefix(text);
    if (prefix.isEmpty())
        return 0.0f;
    // from_chars, not strtof: the application sets the user's C locale, whose decimal point may
    // be a comma.
    QByteArray latin = prefix.toLatin1();
    const bool negative = latin.startsWith('-');
    if (latin.startsWith('+') || negative)
        latin.remove(0, 1);
    float value = 0.0f;
    const auto [end, ec] = std::from_chars(latin.constData(), latin.constData() + latin.size(), value);
    Q_UNUSED(end);
    if (ec == std::errc::result_out_of_range) {
        // Too large reads as infinity, too small as zero, as the phone's reading does.
        const QString exponent = prefix.section(QRegularExpression(QStringLiteral("[eE]")), 1);
        value = exponent.startsWith(QLatin1Char('-')) ? 0.0f : std::numeric_limits<float>::infinity();
    } else if (ec != std::errc()) {
        return 0.0f;
    }
    return negative ? -value : value;
}

qint64 readInteger(const QString& text) {
    static const QRegularExpression integer(QStringLiteral("^\\s*([+-]?[0-9]+)"));
    const auto match = integer.match(text);
    if (!match.hasMatch())
        return 0;
    QByteArray latin = match.captured(1).toLatin1();
    const bool negative = latin.startsWith('-');
    if (latin.startsWith('+') || negative)
        latin.remove(0, 1);
    qint64 value = 0;
    const auto [end, ec] = std::from_chars(latin.constData(), latin.constData() + latin.size(), value);
    Q_UNUSED(end);
    if (ec == std::errc::result_out_of_range)
        // Out of range saturates, as the phone's reading does.
        return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return negative ? -value : value;
}

} // namespace vexlo::NumberText
