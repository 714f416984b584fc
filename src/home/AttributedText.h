#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace vexlo {

// One label text with colours and font sizes on character ranges, turned into the label's rich
// text. Every run of the text is HTML-escaped: server text stays text, whatever it holds.
class AttributedText {
public:
    explicit AttributedText(const QString& text = {});

    const QString& text() const { return m_text; }
    // A stretch of characters with one look; unset parts take the label's own.
    struct Run {
        QString text;
        std::optional<QColor> color;
        std::optional<int> pixels;
    };
    // The text cut where its look changes, in order.
    QList<Run> runs() const;
    // Ranges are clipped to the text; a later range replaces an earlier one where they overlap.
    void setColor(qsizetype start, qsizetype length, const QColor& color);
    void setFontPixelSize(qsizetype start, qsizetype length, int pixels);
    QString toHtml() const;

private:
    struct Style {
        std::optional<QColor> color;
        std::optional<int> pixels;
        bool operator==(const Style&) const = default;
    };
    QString m_text;
    QList<Style> m_styles;
};

} // namespace vexlo
