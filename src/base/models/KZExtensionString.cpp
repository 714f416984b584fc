/*
 * Stand-alone string helpers: JSON text in and out, percent encoding and decoding, a query reader
 * for URLs whose values may themselves be URLs, regex input checks, a weighted length, a bit
 * string, and trimming of file-name characters. Each fixed check compiles its pattern once into a
 * function-local static and matches it against the whole text through wholeText and matches.
 * checkPredicateStr instead compiles the caller's pattern on every call. Parse failures and parsed
 * URL queries go to the "vexlo.strings" debug category.
 */
#include "base/models/KZExtensionString.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QUrl>

namespace vexlo::KZExtension {

namespace {

Q_LOGGING_CATEGORY(lcStrings, "vexlo.strings")

// The checks' patterns, written for whole-text matching.
const QString kTelNumberPattern = QStringLiteral("^1+[34578]{1}+[0-9]{9}$");
const QString kPasswordPattern = QStringLiteral("^(?![0-9]+$)(?![a-zA-Z]+$)[a-zA-Z0-9]{6,16}");
const QString kUserNamePattern = QStringLiteral("^[a-zA-Z\u4e00-\u9fa5]{1,20}");
const QString kUserIdCardPattern = QStringLiteral("(^[0-9]{15}$)|([0-9]{17}([0-9]|X)$)");
const QString kURLPattern = QStringLiteral("^[0-9A-Za-z]{1,50}");
const QString kEmailPattern = QStringLiteral("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}");

QRegularExpression wholeText(const QString& pattern) {
    // anchoredPattern wraps the pattern so it must cover the whole text. That is why patterns
    // without a trailing "$" still match whole texts only, and why a top-level alternation stays
    // grouped.
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern));
}

bool matches(const QRegularExpression& re, const QString& text) {
    // A pattern that fails to compile makes every check using it false.
    return re.isValid() && re.match(text).hasMatch();
}

bool isTrimmed(QChar c) {
    switch (c.unicode()) {
    case '[':
    case '/':
    case '\\':
    case ':':
    case '<':
    case '>':
    case '|':
    case '"':
    case ']':
        return true;
    default:
        return false;
    }
}

} // namespace

QString dictionaryToJson(const QJsonObject& dictionary) {
    return QString::fromUtf8(QJsonDocument(dictionary).toJson(QJsonDocument::Indented));
}

std::optional<QJsonValue> dictionaryWithJsonString(const QString& jsonString) {
    if (jsonString.isNull())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(jsonString.toUtf8(), &error);
    // Both a parse error and a null document count as failure. The logged line carries the
    // parser's own error message.
    if (error.error != QJsonParseError::NoError || doc.isNull()) {
        qCDebug(lcStrings).noquote() << QStringLiteral("json解析失败：%1").arg(error.errorString());
        return std::nullopt;
    }
    if (doc.isArray())
        return QJsonValue(doc.array());
    return QJsonValue(doc.object());
}

QString URLEncodedString(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString URLDecodedString(const QString& text) {
    // Works on UTF-8 bytes, so each escape decodes to one byte and the final fromUtf8 joins
    // multi-byte sequences spread over several escapes. "a%20b" gives "a b".
    const QByteArray bytes = text.toUtf8();
    QByteArray decoded;
    decoded.reserve(bytes.size());
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        // Both following bytes must be hex digits, else the "%" is copied as an ordinary byte. i
        // += 2 then skips the two digits already used.
        if (c == '%' && i + 2 < bytes.size() && hex(bytes[i + 1]) >= 0 && hex(bytes[i + 2]) >= 0) {
            decoded.append(char(hex(bytes[i + 1]) * 16 + hex(bytes[i + 2])));
            i += 2;
        } else {
            decoded.append(c);
        }
    }
    return QString::fromUtf8(decoded);
}

bool checkPredicateStr(const QString& text, const QString& pattern) {
    const QRegularExpression re = wholeText(pattern);
    if (!re.isValid()) {
        qCDebug(lcStrings) << "invalid check pattern" << re.errorString();
        return false;
    }
    return re.match(text).hasMatch();
}

bool checkTelNumber(const QString& text) {
    static const QRegularExpression re = wholeText(kTelNumberPattern);
    return matches(re, text);
}

bool checkPassword(const QString& text) {
    static const QRegularExpression re = wholeText(kPasswordPattern);
    return matches(re, text);
}

bool checkUserName(const QString& text) {
    static const QRegularExpression re = wholeText(kUserNamePattern);
    return matches(re, text);
}

bool checkUserIdCard(const QString& text) {
    static const QRegularExpression re = wholeText(kUserIdCardPattern);
    return matches(re, text);
}

bool checkURL(const QString& text) {
    static const QRegularExpression re = wholeText(kURLPattern);
    return matches(re, text);
}

bool checkEmail(const QString& text) {
    static const QRegularExpression re = wholeText(kEmailPattern);
    return matches(re, text);
}

std::size_t unicodeLength(const QString& text) {
    std::size_t sum = 0;
    for (QChar c : text)
        sum += c.unicode() < 128 ? 1 : 2;
    return (sum + 1) / 2;
}

QString binaryStringFromInt(qint32 value) {
    const quint32 bits = static_cast<quint32>(value);
    QString out(32, QLatin1Char('0'));
    for (int i = 0; i < 32; ++i) {
        // Position 0 takes bit 31, so 5 ends in "101" after 29 zeros and -1 gives 32 ones.
        if (bits & (quint32(1) << (31 - i)))
            out[i] = QLatin1Char('1');
    }
    return out;
}

QString removingSpecialcharacter(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Only the ends are trimmed: "[a/b]" gives "a/b", with the inner "/" kept.
    while (begin < end && isTrimmed(text[begin]))
        ++begin;
    while (end > begin && isTrimmed(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// "scheme://host/path?type=html5&url=https://site/page?a=1&b=2" gives type "html5" and url
// "https://site/page?a=1&b=2": the text after a second "?" belongs to a value that is itself a URL, so
// every key but "type" gets the further "?"-parts back. Values are not decoded here.
QMap<QString, QString> parseURL(const QString& url) {
    QMap<QString, QString> result;
    const QStringList pieces = url.split(QLatin1Char('?'));
    if (pieces.size() < 2) {
        qCDebug(lcStrings) << "parseURL" << result;
        return result;
    }
    // Only the part between the first and second "?" is split into items. Each item's value is the
    // text between its first and second "=", so "a=b=c" gives "b".
    const QStringList items = pieces[1].split(QLatin1Char('&'));
    for (const QString& item : items) {
        const QStringList parts = item.split(QLatin1Char('='));
        if (parts.size() < 2)
            continue;
        const QString& key = parts[0];
        QString value = parts[1];
        if (key != QLatin1String("type")) {
            for (qsizetype i = 2; i < pieces.size(); ++i)
                value += QLatin1Char('?') + pieces[i];
        }
        // A repeated key keeps its last value, since insert replaces the earlier one.
        result.insert(key, value);
    }
    qCDebug(lcStrings) << "parseURL" << result;
    return result;
}

} // namespace vexlo::KZExtension
