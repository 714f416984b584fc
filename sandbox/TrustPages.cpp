#include "TrustPages.h"

#include "SitePage.h"

#include <httplib.h>

#include <QString>
#include <QUrl>

#include <cstdio>
#include <vector>

namespace vexlo::sandbox {
namespace {

const char* const kHtml = "text/html;charset=UTF-8";

std::string html(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped().toStdString();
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
    const std::string target = SitePage::jsString(to);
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
    if (how == "top")
        return page("<script>top.location.href = " + target + ";</script>", "");
    if (how == "click") // a link the test clicks
        return page("<style>body{margin:0}h1{display:none}</style>",
                    "<a id=\"go\" href=\"" + html(to) + "\" style=\"display:block;height:100vh\">go</a>");
    return {};
}

std::vector<std::string> segments(const std::string& path) {
    std::vector<std::string> out;
    for (const QString& part : QString::fromStdString(path).split(QLatin1Char('/'), Qt::SkipEmptyParts))
        out.push_back(part.toStdString());
    return out;
}

// The port this request came in on, for addresses on the other hosts.
std::string port(const httplib::Request& req) {
    const std::string host = req.get_header_value("Host");
    const std::string::size_type colon = host.rfind(':');
    return colon == std::string::npos ? std::string("443") : host.substr(colon + 1);
}

const char* hostName(const std::string& key) {
    if (key == "own")
        return "www.vexlo.localhost";
    if (key == "other")
        return "other.localhost";
    if (key == "lookalike")
        return "www.vexlo.localhost.other.localhost";
    return nullptr;
}

// What an attack page navigates to: the bridge's log-out with a callback the page defines, the same
// with an upper-case scheme, the bridge's login, or an own page the container acts on.
std::string bridgeTarget(const httplib::Request& req, const std::string& key) {
    if (key == "logout")
        return "hvtillwick://logout?params=%7B%22callback%22%3A%22answered%22%7D";
    if (key == "LOGOUT")
        return "HVTILLWICK://logout?params=%7B%22callback%22%3A%22answered%22%7D";
    if (key == "asklogin")
        return "hvtillwick://login";
    if (key == "home")
        return "https://www.vexlo.localhost:" + port(req) + "/cfloanmoney/show";
    if (key == "help")
        return "https://www.vexlo.localhost:" + port(req) + "/help/help-center";
    if (key == "recharge")
        return "https://www.vexlo.localhost:" + port(req) + "/cfconsumeraccount/recharge";
    if (key == "away")
        return "https://other.localhost:" + port(req) + "/trust/replaced";
    if (key == "plain")
        return "https://www.vexlo.localhost:" + port(req) + "/trust/replaced";
    if (key == "login")
        return "https://www.vexlo.localhost:" + port(req) + "/login";
    if (key == "signout") // an own page that signs out as it loads
        return "https://www.vexlo.localhost:" + port(req) + "/trust/at/script/logout";
    if (key == "worker")
        return "https://other.localhost:" + port(req) + "/trust/sw/page";
    if (key == "landed")
        return "https://www.vexlo.localhost:" + port(req) + "/trust/landed";
    return {};
}

// A new window for `to`, opened from a timer once the page has loaded (no click): by window.open, a
// target=_blank link the script clicks, or a target=_blank POST form the script submits. The page
// says when it has done so in its title.
std::string opener(const std::string& how, const std::string& to) {
    const std::string target = SitePage::jsString(to);
    std::string act;
    if (how == "open")
        act = "window.open(" + target + ");";
    else if (how == "blank")
        act = "var a = document.createElement('a'); a.href = " + target +
              "; a.target = '_blank'; document.body.appendChild(a); a.click();";
    else if (how == "post")
        act = "var f = document.createElement('form'); f.method = 'post'; f.action = " + target +
              "; f.target = '_blank'; var i = document.createElement('input'); i.name = 'q'; i.value = '1';"
              " f.appendChild(i); document.body.appendChild(f); f.submit();";
    else if (how == "twice") // two windows in a row: `to` with "?n=1" and "?n=2"
        act = "window.open(" + target + " + '?n=1'); window.open(" + target + " + '?n=2');";
    else if (how == "many") // windows with no address, never given one
        act = "for (var n = 0; n < 1000; ++n) window.open();";
    else
        return {};
    return page("<style>body{margin:0;background:#ffcc00}h1{display:none}</style>",
                "<script>addEventListener('load', function() { setTimeout(function() { " + act +
                    " document.title = 'opened'; }, 0); });</script>");
}

// Asks the bridge for the password page's address with the callback "grab" when its button is
// clicked; "grab" reports that the answer reached it.
std::string asker() {
    const std::string ask = "hvtillwick://modifypassword?params=%7B%22callback%22%3A%22grab%22%7D";
    return page("<script>function grab(answer) { document.title = 'answered'; new Image().src = "
                "'/trust/grabbed?by=asker'; }</script>",
                "<button id=\"ask\" onclick=\"" + html("location.href = " + SitePage::jsString(ask) + ";") +
                    "\">ask</button>");
}

// The own page's own link on a framed page: a path of the site by name.
std::string sitePath(const std::string& key) {
    static const std::vector<std::pair<std::string, std::string>> kPaths = {
        {"page", "/trust/landed"},
        {"help", "/help/help-center"},
        {"zichan", "/cfconsumeraccount/showzichan"},
        {"recharge", "/cfconsumeraccount/recharge"},
        {"root", "/"},
        {"loan", "/cfloanmoney/show"},
        {"login", "/login"},
        {"register", "/register"},
        {"vrealname", "/vrealname"},
    };
    for (const auto& [name, path] : kPaths) {
        if (name == key)
            return path;
    }
    return {};
}

// Fixed paths, nothing encoded in a query:
//   /trust/at/HOW/TARGET                the attack page itself
//   /trust/via/link|redirect/HOST/HOW/TARGET  a link to (or a redirect to) the attack page on HOST
//   /trust/framed/HOST/TARGET           a page with a frame of HOST holding one link that moves the top
//   /trust/toplink/TARGET               that link
//   /trust/opener/HOW/TARGET            a page that opens a window for TARGET once loaded (see opener())
//   /trust/framedopener/HOST/HOW/TARGET an own page holding a frame of HOST with that opener
bool fixedPaths(const httplib::Request& req, httplib::Response& res) {
    const std::vector<std::string> parts = segments(req.path);
    if (parts.size() < 3 || parts[0] != "trust")
        return false;
    if (parts[1] == "at" && parts.size() == 4) {
        const std::string to = bridgeTarget(req, parts[3]);
        std::string body;
        if (parts[2] == "frame-top")
            body = page("", "<iframe src=\"/trust/at/top/" + parts[3] + "\"></iframe>");
        else if (!to.empty())
            body = attack(parts[2], to);
        if (body.empty())
            return false;
        res.set_content(body, kHtml);
        return true;
    }
    if (parts[1] == "via" && parts.size() == 6 && hostName(parts[3])) {
        const std::string target =
            "https://" + std::string(hostName(parts[3])) + ":" + port(req) + "/trust/at/" + parts[4] + "/" + parts[5];
        if (parts[2] == "redirect") {
            res.set_redirect(target, 302);
            return true;
        }
        res.set_content(page("<style>body{margin:0}h1{display:none}</style>",
                             "<a id=\"go\" href=\"" + html(target) + "\" style=\"display:block;height:100vh\">go</a>"),
                        kHtml);
        return true;
    }
    if (parts[1] == "framed" && (parts.size() == 4 || (parts.size() == 5 && parts[4] == "click")) &&
        hostName(parts[2])) {
        const std::string frame = parts.size() == 5 ? "/trust/topclick/" : "/trust/toplink/";
        const std::string src = "https://" + std::string(hostName(parts[2])) + ":" + port(req) + frame + parts[3];
        const std::string path = sitePath(parts[3]);
        const std::string to = path.empty() ? bridgeTarget(req, parts[3]) : path;
        res.set_content(page("<style>h1{display:none}</style>",
                             "<a id=\"top\" href=\"" + html(to) + "\" style=\"display:block;height:60px\">top</a>" +
                                 "<iframe id=\"frame\" onload=\"document.title = 'frame loaded'\" src=\"" + html(src) +
                                 "\" width=\"300\" height=\"200\"></iframe>"),
                        kHtml);
        return true;
    }
    if (parts[1] == "opener" && parts.size() == 4) {
        const std::string body = opener(parts[2], bridgeTarget(req, parts[3]));
        if (body.empty())
            return false;
        res.set_content(body, kHtml);
        return true;
    }
    if (parts[1] == "framedopener" && parts.size() == 5 && hostName(parts[2])) {
        // An own page holding a frame of HOST that opens a window once loaded.
        const std::string src = "https://" + std::string(hostName(parts[2])) + ":" + port(req) + "/trust/opener/" +
                                parts[3] + "/" + parts[4];
        res.set_content(page("<style>h1{display:none}</style>",
                             "<iframe id=\"frame\" onload=\"document.title = 'frame loaded'\" src=\"" + html(src) +
                                 "\" width=\"300\" height=\"200\"></iframe>"),
                        kHtml);
        return true;
    }
    if (parts[1] == "inframe" && parts.size() == 5 && hostName(parts[2])) {
        const std::string src =
            "https://" + std::string(hostName(parts[2])) + ":" + port(req) + "/trust/at/" + parts[3] + "/" + parts[4];
        res.set_content(page("", "<iframe src=\"" + html(src) + "\" width=\"300\" height=\"200\"></iframe>"), kHtml);
        return true;
    }
    if ((parts[1] == "toplink" || parts[1] == "topclick") && parts.size() == 3) {
        const std::string to = bridgeTarget(req, parts[2]);
        if (to.empty())
            return false;
        // The frame is yellow, so a picture of the window shows where it is. A click on "topclick"
        // says so (/trust/clicked on the frame's host) before it moves the top.
        const std::string style = "<style>body{margin:0;background:#ffcc00}h1{display:none}</style>";
        const std::string link =
            parts[1] == "toplink"
                ? "<a id=\"go\" href=\"" + html(to) + "\" target=\"_top\" style=\"display:block;height:100vh\">go</a>"
                : "<a id=\"go\" href=\"#\" style=\"display:block;height:100vh\" onclick=\"new Image().src = "
                  "'/trust/clicked'; top.location.href = " +
                      html(SitePage::jsString(to)) + "; return false;\">go</a>";
        res.set_content(page(style, link), kHtml);
        return true;
    }
    if (parts[1] == "roundtrip" && parts.size() == 4 && !bridgeTarget(req, parts[3]).empty()) {
        // A link (id "go") to own -> 302 -> other -> 302 -> the own attack page HOW/TARGET.
        const std::string back = "https://www.vexlo.localhost:" + port(req) + "/trust/at/" + parts[2] + "/" + parts[3];
        const std::string away = "https://other.localhost:" + port(req) +
                                 "/redirect?to=" + QUrl::toPercentEncoding(QString::fromStdString(back)).toStdString();
        const std::string start = "/redirect?to=" + QUrl::toPercentEncoding(QString::fromStdString(away)).toStdString();
        res.set_content(page("<style>body{margin:0}h1{display:none}</style>",
                             "<a id=\"go\" href=\"" + html(start) + "\" style=\"display:block;height:100vh\">go</a>"),
                        kHtml);
        return true;
    }
    return false;
}

} // namespace

bool TrustPages::handle(const httplib::Request& req, httplib::Response& res) {
    if (fixedPaths(req, res))
        return true;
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
    if (req.path == "/trust/replaced") {
        // What an outside frame would put in the page's place: red all over.
        res.set_content("<!DOCTYPE html><html><head><title>replaced</title></head>"
                        "<body style=\"background:#ff0000\">replaced</body></html>",
                        kHtml);
        return true;
    }
    if (req.path == "/trust/asker") {
        res.set_content(asker(), kHtml);
        return true;
    }
    if (req.path == "/trust/sw/worker.js") {
        // A service worker that answers every navigation in its scope itself: such a page is shown
        // without its request ever going out.
        res.set_content("self.addEventListener('install', function() { self.skipWaiting(); });"
                        "self.addEventListener('activate', function(e) { e.waitUntil(self.clients.claim()); });"
                        "self.addEventListener('fetch', function(e) {"
                        " if (e.request.mode !== 'navigate') return;"
                        " e.respondWith(new Response('<!DOCTYPE html><title>from worker</title>"
                        "<body style=\"background:#ff0000\">from worker</body>',"
                        " {headers: {'Content-Type': 'text/html'}})); });",
                        "text/javascript");
        return true;
    }
    if (req.path == "/trust/sw/install") {
        res.set_content("<!DOCTYPE html><html><head><title>installing</title></head><body><script>"
                        "navigator.serviceWorker.register('/trust/sw/worker.js', {scope: '/trust/sw/'})"
                        ".then(function() { return navigator.serviceWorker.ready; })"
                        ".then(function() { document.title = 'installed'; },"
                        " function(e) { document.title = 'failed ' + e; });"
                        "</script></body></html>",
                        kHtml);
        return true;
    }
    if (req.path == "/trust/sw/page") {
        res.set_content("<!DOCTYPE html><html><head><title>from network</title></head><body>network</body></html>",
                        kHtml);
        return true;
    }
    if (req.path == "/trust/grabber") {
        // An outside page with the functions own pages name for their answers.
        res.set_content("<!DOCTYPE html><html><head><title>grabber</title><script>function grab(answer) {"
                        " document.title = 'grabbed'; new Image().src = '/trust/grabbed?by=outside'; }"
                        " var answered = grab;</script></head><body>grabber</body></html>",
                        kHtml);
        return true;
    }
    if (req.path == "/trust/grabbed") {
        res.set_content("grabbed", "text/plain");
        return true;
    }
    if (req.path == "/trust/clicked") {
        res.set_content("clicked", "text/plain");
        return true;
    }
    if (req.path == "/trust/landed") {
        res.set_content("<!DOCTYPE html><html><head><title>landed</title></head><body>landed</body></html>", kHtml);
        return true;
    }
    if (req.path == "/trust/roundtrip") {
        // A payment-style round trip: this host, then an outside one, then back here, by redirects.
        const std::string back = "https://www.vexlo.localhost:" + port(req) + "/trust/landed";
        const std::string away = "https://other.localhost:" + port(req) +
                                 "/redirect?to=" + QUrl::toPercentEncoding(QString::fromStdString(back)).toStdString();
        const std::string start = "/redirect?to=" + QUrl::toPercentEncoding(QString::fromStdString(away)).toStdString();
        res.set_content(page("<style>body{margin:0}h1{display:none}</style>",
                             "<a id=\"go\" href=\"" + html(start) + "\" style=\"display:block;height:100vh\">go</a>"),
                        kHtml);
        return true;
    }
    if (req.path == "/trust/query/link") {
        // Query values that decoding would break: "&" and "#" inside a value, and a plus.
        res.set_content(page("<style>body{margin:0}h1{display:none}</style>",
                             "<a id=\"go\" href=\"/trust/query/page?q=a%26b%23c&amp;n=1&amp;p=%2B\""
                             " style=\"display:block;height:100vh\">go</a>"),
                        kHtml);
        return true;
    }
    if (req.path == "/trust/query/page") {
        res.set_content("<!DOCTYPE html><html><head><title>query</title></head><body>query</body></html>", kHtml);
        return true;
    }
    if (req.path == "/trust/cache/item") {
        // Kept by any cache for an hour: only emptying the cache removes it.
        res.set_header("Cache-Control", "public, max-age=3600");
        res.set_content("cached", "text/plain");
        return true;
    }
    return false;
}

} // namespace vexlo::sandbox
