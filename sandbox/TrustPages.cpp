#include "TrustPages.h"

#include <httplib.h>

#include <QString>
#include <QUrl>

#include <cstdio>

namespace vexlo::sandbox {
namespace {

const char* const kHtml = "text/html;charset=UTF-8";

std::string html(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped().toStdString();
}

// A JavaScript string literal that cannot end the script element it sits in.
std::string jsString(const std::string& text) {
    std::string out = "\"";
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\' || c == '<' || c == '>' || c == '&' || c == '\'' || c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

const char* const kAnswered = "<script>function answered() { document.title = 'answered';"
                              " new Image().src = '/trust/answered'; }</script>";

std::string page(const std::string& head, const std::string& body) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>trust</title>" + std::string(kAnswered) + head +
           "</head><body><h1>trust</h1>" + body + "</body></html>";
}

// The form's fields carry the query of `to`, as a page would post them.
std::string form(const std::string& to, const char* method) {
    const std::string::size_type q = to.find('?');
    const std::string action = to.substr(0, q);
    std::string fields;
    if (q != std::string::npos) {
        const QString query = QString::fromStdString(to.substr(q + 1));
        for (const QString& item : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
            const QString name = item.section(QLatin1Char('='), 0, 0);
            const QString value = QUrl::fromPercentEncoding(item.section(QLatin1Char('='), 1).toUtf8());
            fields += "<input type=\"hidden\" name=\"" + html(name.toStdString()) + "\" value=\"" +
                      html(value.toStdString()) + "\">";
        }
    }
    return "<form id=\"f\" method=\"" + std::string(method) + "\" action=\"" + html(action) + "\">" + fields +
           "</form><script>document.getElementById('f').submit();</script>";
}

// Each means by which a page can navigate, started while the page loads unless said otherwise.
std::string attack(const std::string& how, const std::string& to) {
    const std::string target = jsString(to);
    if (how == "script")
        return page("<script>location.href = " + target + ";</script>", "");
    if (how == "replace")
        return page("<script>location.replace(" + target + ");</script>", "");
    if (how == "meta")
        return page("<meta http-equiv=\"refresh\" content=\"0; url=" + html(to) + "\">", "");
    if (how == "form-get")
        return page("", form(to, "get"));
    if (how == "form-post")
        return page("", form(to, "post"));
    if (how == "open-self")
        return page("<script>window.open(" + target + ", '_self');</script>", "");
    if (how == "later") // after the page has loaded
        return page("<script>addEventListener('load', function() { setTimeout(function() { location.href = " + target +
                        "; }, 0); });</script>",
                    "");
    if (how == "frame-top") // a frame of the page moves the whole page
        return page("", "<iframe src=\"/trust/attack?how=top&amp;to=" +
                            html(QUrl::toPercentEncoding(QString::fromStdString(to)).toStdString()) + "\"></iframe>");
    if (how == "top")
        return page("<script>top.location.href = " + target + ";</script>", "");
    if (how == "frame-self") // a frame moves itself
        return page("", "<iframe src=\"/trust/attack?how=script&amp;to=" +
                            html(QUrl::toPercentEncoding(QString::fromStdString(to)).toStdString()) + "\"></iframe>");
    return {};
}

} // namespace

bool TrustPages::handle(const httplib::Request& req, httplib::Response& res) {
    if (req.path == "/redirect") {
        const std::string to = req.get_param_value("to");
        int status = 302;
        const std::string asked = req.get_param_value("status");
        if (asked == "301" || asked == "303" || asked == "307" || asked == "308")
            status = std::stoi(asked);
        if (to.empty())
            return false;
        res.set_redirect(to, status);
        return true;
    }
    if (req.path == "/trust/answered") {
        res.set_content("answered", "text/plain");
        return true;
    }
    if (req.path == "/trust/link") {
        const std::string target = req.get_param_value("target") == "_top" ? " target=\"_top\"" : "";
        res.set_content(page("<style>body{margin:0}h1{display:none}</style>",
                             "<a id=\"go\" href=\"" + html(req.get_param_value("to")) + "\"" + target +
                                 " style=\"display:block;height:100vh\">go</a>"),
                        kHtml);
        return true;
    }
    if (req.path == "/trust/frame") {
        res.set_content(page("", "<iframe id=\"frame\" onload=\"document.title = 'frame loaded'\" src=\"" +
                                     html(req.get_param_value("src")) + "\" width=\"300\" height=\"200\"></iframe>"),
                        kHtml);
        return true;
    }
    if (req.path == "/trust/attack") {
        const std::string body = attack(req.get_param_value("how"), req.get_param_value("to"));
        if (body.empty())
            return false;
        res.set_content(body, kHtml);
        return true;
    }
    return false;
}

} // namespace vexlo::sandbox
