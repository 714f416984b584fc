#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>

#include <cstddef>
#include <optional>

// Text helpers shared by the screens: JSON text, percent coding, the query reader of incoming and
// bridge URLs, whole-text input checks, a width-weighted length. All pure, usable on any thread.
namespace vexlo::KZExtension {

// Pretty-printed UTF-8 JSON text of the object.
QString dictionaryToJson(const QJsonObject& dictionary);
// The JSON object or list the text holds; nothing (and a debug line) for a null or unreadable text.
std::optional<QJsonValue> dictionaryWithJsonString(const QString& jsonString);

// Percent-encodes the UTF-8 bytes; only letters, digits and "-._~" stay as they are.
QString URLEncodedString(const QString& text);
// Decodes every percent escape (UTF-8; a broken sequence becomes U+FFFD). "+" stays "+"; a "%" not
// followed by two hex digits stays as it is.
QString URLDecodedString(const QString& text);

// Whether the whole text matches the pattern (not just a part of it). An invalid pattern matches nothing.
bool checkPredicateStr(const QString& text, const QString& pattern);
bool checkTelNumber(const QString& text);
bool checkPassword(const QString& text);
bool checkUserName(const QString& text);
bool checkUserIdCard(const QString& text);
bool checkURL(const QString& text);
bool checkEmail(const QString& text);

// Half the sum of 1 per UTF-16 unit below 128 and 2 per other unit, rounded up.
std::size_t unicodeLength(const QString& text);

// The 32 bits of the value, most significant first (two's complement for negatives).
QString binaryStringFromInt(qint32 value);

// The text without the characters a file name cannot hold ([ / \ : < > | " ]) at either end.
QString removingSpecialcharacter(const QString& text);

// The query items of a URL text, with a value's own "?"-parts put back (see the .cpp).
QMap<QString, QString> parseURL(const QString& url);

} // namespace vexlo::KZExtension
