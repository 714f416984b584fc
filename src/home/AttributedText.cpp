/*
 * Keeps one optional style per character of the text, so overlapping ranges are settled by
 * rewriting each character's style in turn. runs() groups neighbouring characters with equal
 * styles, and toHtml wraps each styled run in its own span around the escaped text.
 */
#include "AttributedText.h"

namespace vexlo {

AttributedText::AttributedText(const QString& text) : m_text(text), m_styles(text.size()) {}

void AttributedText::setColor(qsizetype start, qsizetype length, const QColor& color) {
    const qsizetype from = std::max<qsizetype>(0, start);
    // Ranges are clamped to the text. On a 5-character text, start −2 with length 4 covers
    // characters 0 and 1, and a negative length covers nothing.
    const qsizetype to = std::min<qsizetype>(m_text.size(), start + std::max<qsizetype>(0, length));
    for (qsizetype i = from; i < to; ++i)
        m_styles[i].color = color;
}

void AttributedText::setFontPixelSize(qsizetype start, qsizetype length, int pixels) {
    const qsizetype from = std::max<qsizetype>(0, start);
    const qsizetype to = std::min<qsizetype>(m_text.size(), start + std::max<qsizetype>(0, length));
    for (qsizetype i = from; i < to; ++i)
        m_styles[i].pixels = pixels;
}

QList<AttributedText::Run> AttributedText::runs() const {
    QList<Run> runs;
    qsizetype i = 0;
    while (i < m_text.size()) {
        // j advances while the style equals character i's, so "ab12" with only "12" coloured gives
        // the runs "ab" and "12".
        qsizetype j = i + 1;
        while (j < m_text.size() && m_styles[j] == m_styles[i])
            ++j;
        runs.append({m_text.mid(i, j - i), m_styles[i].color, m_styles[i].pixels});
        i = j;
    }
    return runs;
}

QString AttributedText::toHtml() const {
    // pre-wrap keeps the text's own spaces, as a plain label would show them.
    QString html = QStringLiteral("<span style=\"white-space:pre-wrap\">");
    for (const Run& run : runs()) {
        const QString chunk = run.text.toHtmlEscaped();
        QString css;
        if (run.color)
            css += QStringLiteral("color:%1;").arg(run.color->name(QColor::HexRgb));
        if (run.pixels)
            css += QStringLiteral("font-size:%1px;").arg(*run.pixels);
        if (css.isEmpty())
            html += chunk;
        else
            html += QStringLiteral("<span style=\"%1\">%2</span>").arg(css, chunk);
    }
    html += QStringLiteral("</span>");
    return html;
}

} // namespace vexlo
