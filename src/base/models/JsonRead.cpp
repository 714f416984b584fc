/*
 * Reads typed values out of Qt JSON values and treats anything of the wrong kind as absent.
 * Numbers keep their exact form: integers the parser stored as 64-bit take an integer path, and
 * doubles become their shortest fixed decimal text. Text counts as a number only when the whole
 * trimmed text is one. integer() tries an exact digit parse before falling back to the double
 * path, and the keyed overloads only look up the key and pass its value on.
 */
#include "base/models/JsonRead.h"

#include <QVariant>

#include <charconv>
#include <cmath>
#include <limits>

namespace vexlo::JsonRead {

namespace {

// Integers the JSON reader keeps as 64-bit integers; everything else arrives as a double.
std::optional<qint64> storedInteger(const QJsonValue& value) {
    // A number stored as a double gives some other type id and so nullopt, which sends callers to
    // the double path.
    const QVariant v = value.toVariant();
    if (v.typeId() == QMetaType::LongLong)
        return v.toLongLong();
    return std::nullopt;
}

std::optional<qint64> doubleToInteger(double d) {
    if (!std::isfinite(d))
        return std::nullopt;
    // Cuts toward zero: 3.9 gives 3 and -3.9 gives -3. -2^63 itself still fits, so only the lower
    // bound is inclusive.
    const double cut = std::trunc(d);
    // 2^63 is exactly representable; anything at or above it does not fit.
    if (cut >= 9223372036854775808.0 || cut < -9223372036854775808.0)
        return std::nullopt;
    return static_cast<qint64>(cut);
}

QByteArray trimmedLatin1(QStringView text, bool* ok) {
    const QStringView t = text.trimmed();
    QByteArray bytes;
    bytes.reserve(t.size());
    for (QChar c : t) {
        // Any non-ASCII unit, such as a full-width digit, makes the whole text unreadable instead
        // of being dropped.
        if (c.unicode() >= 128) {
            *ok = false;
            return {};
        }
        bytes.append(char(c.unicode()));
    }
    *ok = true;
    return bytes;
}

} // namespace

QString numberText(const QJsonValue& value) {
    if (const auto i = storedInteger(value))
        return QString::number(*i);
    double d = value.toDouble();
    if (d == 0.0)
        d = 0.0; // no "-0"
    // Shortest text that reads back as the same double, never in exponent form.
    char buffer[400];
    // With no precision given, to_chars writes the shortest fixed text that reads back exactly:
    // 12.5 stays "12.5" and a JSON 3.0 becomes "3". The buffer holds the longest such text, which
    // for the smallest subnormal is a few hundred characters.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::fixed);
    if (result.ec != std::errc())
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

std::optional<double> parseNumber(QStringView text) {
    bool ok = false;
    const QByteArray bytes = trimmedLatin1(text, &ok);
    if (!ok || bytes.isEmpty())
        return std::nullopt;
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    // from_chars takes no leading "+" and no hex without chars_format::hex; both stay "not a number".
    double d = 0;
    const auto result = std::from_chars(begin, end, d, std::chars_format::general);
    // Requiring ptr == end rejects "12abc". "nan" and "inf" parse but then fail the finiteness
    // check.
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(d))
        return std::nullopt;
    return d;
}

std::optional<QString> text(const QJsonValue& value) {
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return numberText(value);
    return std::nullopt;
}

std::optional<double> number(const QJsonValue& value) {
    if (value.isDouble())
        return value.toDouble();
    if (value.isString())
        return parseNumber(value.toString());
    return std::nullopt;
}

std::optional<qint64> integer(const QJsonValue& value) {
    if (value.isDouble()) {
        // Exact for integers the parser kept as 64-bit, including those beyond the 53 bits a
        // double could hold.
        if (const auto i = storedInteger(value))
            return i;
        return doubleToInteger(value.toDouble());
    }
    if (value.isString()) {
        const QString s = value.toString();
        bool ok = false;
        const QByteArray bytes = trimmedLatin1(s, &ok);
        if (!ok || bytes.isEmpty())
            return std::nullopt;
        // Digits alone are read exactly, beyond the 53 bits a double holds.
        qint64 i = 0;
        const char* begin = bytes.constData();
        const char* end = begin + bytes.size();
        const auto result = std::from_chars(begin, end, i);
        if (result.ec == std::errc() && result.ptr == end)
            return i;
        // Text like "12.7", or digits too large for qint64, falls through to here: "12.7" gives
        // 12, while "99999999999999999999" reads as 1e20, which doubleToInteger rejects.
        if (const auto d = parseNumber(s))
            return doubleToInteger(*d);
    }
    return std::nullopt;
}

std::optional<QJsonObject> object(const QJsonValue& value) {
    if (value.isObject())
        return value.toObject();
    return std::nullopt;
}

std::optional<QJsonArray> list(const QJsonValue& value) {
    if (value.isArray())
        return value.toArray();
    return std::nullopt;
}

std::optional<QString> text(const QJsonObject& o, const QString& key) {
    return text(o.value(key));
}
std::optional<double> number(const QJsonObject& o, const QString& key) {
    return number(o.value(key));
}
std::optional<qint64> integer(const QJsonObject& o, const QString& key) {
    return integer(o.value(key));
}
std::optional<QJsonObject> object(const QJsonObject& o, const QString& key) {
    return object(o.value(key));
}
std::optional<QJsonArray> list(const QJsonObject& o, const QString& key) {
    return list(o.value(key));
}

} // namespace vexlo::JsonRead
