/*
 * Builds the web host's HTML pages. frame() wraps a body in the common document, send() adds the
 * style sheet link, and the escaping helpers turn server data into page text, a safe address or a
 * JavaScript literal.
 */
#include "SitePage.h"

#include <httplib.h>

#include <QString>

#include <cstdio>

namespace vexlo::sandbox {

void SitePage::send(httplib::Response& res, const std::string& title, const std::string& body,
                    const std::string& styleOrigin) {
    // An empty styleOrigin gives the root-relative "/css/site.css", which resolves on the page's
    // own host.
    res.set_content(frame(title, "<link rel=\"stylesheet\" href=\"" + styleOrigin + "/css/site.css\">", body), kHtml);
}

std::string SitePage::frame(const std::string& title, const std::string& head, const std::string& body) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
           "content=\"width=device-width\"><title>" +
           title + "</title>" + head + "</head><body>" + body + "</body></html>";
}

std::string SitePage::escaped(const QJsonValue& value) {
    QString text;
    if (value.isString())
        text = value.toString();
    else if (value.isDouble())
        text = QString::number(value.toDouble(), 'g', 15);
    return text.toHtmlEscaped().toStdString();
}

std::string SitePage::escaped(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped().toStdString();
}

std::string SitePage::address(const QJsonValue& value, const std::string& base) {
    const QString text = value.toString();
    if (text.startsWith(QLatin1String("https://")) || text.startsWith(QLatin1String("http://")))
        return text.toHtmlEscaped().toStdString();
    if (text.startsWith(QLatin1Char('/')))
        return base + text.toHtmlEscaped().toStdString();
    // Relative paths without a leading slash, other schemes and non-strings all become "#".
    return "#";
}

std::string SitePage::jsString(const std::string& text) {
    std::string out = "'";
    for (const unsigned char c : text) {
        // Quotes, the backslash, HTML-significant characters and control bytes become \xNN
        // escapes, so the literal cannot close its quotes, its attribute or its script element.
        if (c == '"' || c == '\\' || c == '<' || c == '>' || c == '&' || c == '\'' || c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out + "'";
}

} // namespace vexlo::sandbox
