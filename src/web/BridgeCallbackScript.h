#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

namespace vexlo {

// The script by which the application answers a page: a call of the page function the page named.
// The name comes from the page's URL, so it must be a plain (dotted) JavaScript identifier, and every
// argument goes in as a JSON literal: a message can call a function, never inject a statement.
class BridgeCallbackScript {
public:
    static bool isCallbackName(const QString& name) {
        // Anchored as a whole: "$" alone would let a trailing line break through.
        static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
            QStringLiteral("[A-Za-z_$][A-Za-z0-9_$]*(\\.[A-Za-z_$][A-Za-z0-9_$]*)*")));
        return pattern.match(name).hasMatch();
    }

    // An argument as a JSON literal: text that parses as JSON is written again (compact), anything
    // else becomes a JSON string.
    static QString literal(const QString& argument) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(argument.toUtf8(), &error);
        if (error.error == QJsonParseError::NoError && !doc.isNull())
            return QString::fromUtf8(doc.toJson(QJsonDocument::Compact));
        // A bare value ("12", "true", "null" or a quoted text) is JSON too; QJsonDocument reads only
        // objects and lists, so wrap it in a list and unwrap.
        const QJsonDocument wrapped =
            QJsonDocument::fromJson(QByteArray("[") + argument.toUtf8() + QByteArray("]"), &error);
        if (error.error == QJsonParseError::NoError && wrapped.isArray() && wrapped.array().size() == 1) {
            const QByteArray list = wrapped.toJson(QJsonDocument::Compact);
            return QString::fromUtf8(list.mid(1, list.size() - 2));
        }
        const QByteArray list = QJsonDocument(QJsonArray{argument}).toJson(QJsonDocument::Compact);
        return QString::fromUtf8(list.mid(1, list.size() - 2));
    }

    // "name(arg, …)", or nothing when the name is not an identifier.
    static std::optional<QString> call(const QString& name, const QStringList& arguments = {}) {
        if (!isCallbackName(name))
            return std::nullopt;
        QStringList literals;
        for (const QString& argument : arguments)
            literals << literal(argument);
        return name + QLatin1Char('(') + literals.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
};

} // namespace vexlo
