#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace vexlo {

// Typed reads of server values. A wrong type, null or an absent key counts as absent; nothing here
// ever guesses (no toInt() on text that is not a number, no "1e+10" for a big integer).
namespace JsonRead {

// A text, or a JSON number as its exact decimal text (10000000001 -> "10000000001", 12.5 -> "12.5").
std::optional<QString> text(const QJsonValue& value);
std::optional<QString> text(const QJsonObject& object, const QString& key);

// A JSON number, or a text that holds one number and nothing else (surrounding blanks allowed).
std::optional<double> number(const QJsonValue& value);
std::optional<double> number(const QJsonObject& object, const QString& key);

// As number(), as a signed 64-bit integer: exact for integers, a fraction is cut toward zero,
// a value outside the 64-bit range counts as absent.
std::optional<qint64> integer(const QJsonValue& value);
std::optional<qint64> integer(const QJsonObject& object, const QString& key);

std::optional<QJsonObject> object(const QJsonValue& value);
std::optional<QJsonObject> object(const QJsonObject& object, const QString& key);

std::optional<QJsonArray> list(const QJsonValue& value);
std::optional<QJsonArray> list(const QJsonObject& object, const QString& key);

// The exact decimal text of a JSON number (isDouble() must hold).
QString numberText(const QJsonValue& value);

// A whole text read as one number; nullopt when it is anything else ("abc", "12abc", "", "nan").
std::optional<double> parseNumber(QStringView text);

} // namespace JsonRead

} // namespace vexlo
