#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace vexlo {

// The web bridge's own reading of a message URL ("action?key=value&…"). It is deliberately not the
// string helpers' parseURL: the bridge keeps only the first query, never appends later "?" pieces, and
// keeps the action. Header-only, Qt Core only, so the parser is tested without the web engine.
class BridgeUrlParser {
public:
    static QString actionKey() { return QStringLiteral("JSAction"); }

    // "JSAction" holds the text before the first "?" (cut at its first "#"); every item of the first
    // query that has a "=" stores its second "="-piece under its first. Values stay percent-encoded.
    static QMap<QString, QString> parse(const QString& text) {
        QMap<QString, QString> dict;
        const QStringList parts = text.split(QLatin1Char('?'));
        QString action = parts.first();
        const qsizetype hash = action.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            action.truncate(hash);
        dict.insert(actionKey(), action);
        if (parts.size() >= 2) {
            const QStringList items = parts.at(1).split(QLatin1Char('&'));
            for (const QString& item : items) {
                const QStringList pieces = item.split(QLatin1Char('='));
                if (pieces.size() >= 2)
                    dict.insert(pieces.at(0), pieces.at(1));
            }
        }
        return dict;
    }

    // The JSON object carried, percent-encoded, in "params". A value that is not a JSON object
    // (absent, unreadable, or a list or a scalar) gives nothing.
    static std::optional<QJsonObject> params(const QMap<QString, QString>& dict) {
        const auto it = dict.constFind(QStringLiteral("params"));
        if (it == dict.constEnd())
            return std::nullopt;
        const QByteArray json = QByteArray::fromPercentEncoding(it->toUtf8());
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            return std::nullopt;
        return doc.object();
    }
};

} // namespace vexlo
