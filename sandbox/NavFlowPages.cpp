/*
 * Serves small pages for navigation tests: a form that posts directly, a form that posts and is
 * redirected, a plain link, and a page that opens a given address in a new window. The forms, the
 * link and the redirect all end at /navflow/echo, which shows how it was reached.
 */
#include "NavFlowPages.h"

#include "FormFields.h"
#include "SitePage.h"

#include <httplib.h>

#include <cstdio>

namespace vexlo::sandbox {
namespace {

void send(httplib::Response& res, const std::string& title, const std::string& body) {
    res.set_content(SitePage::frame(title, {}, body), SitePage::kHtml);
}

} // namespace

bool NavFlowPages::handle(const httplib::Request& req, httplib::Response& res) {
    if (req.path == "/navflow/form") {
        send(res, "form",
             "<form id=\"f\" method=\"post\" action=\"/navflow/echo\"><input name=\"q\" value=\"利率\">"
             "<button id=\"go\" type=\"submit\">搜索</button></form>"
             "<form id=\"f2\" method=\"post\" action=\"/navflow/prg\"><input name=\"q\" value=\"期限\">"
             "<button id=\"goPrg\" type=\"submit\">搜索</button></form>"
             "<p><a id=\"link\" href=\"/navflow/echo?via=link\">link</a></p>");
        return true;
    }
    // Shows the method and the q field, taken from the body first: the first form shows POST and
    // 利率, the link shows GET and an empty q.
    if (req.path == "/navflow/echo") {
        send(res, "echo",
             "<h1>echo</h1><p id=\"method\">" + SitePage::escaped(req.method) + "</p><p id=\"q\">" +
                 SitePage::escaped(FormFields::value(req, "q")) + "</p>");
        return true;
    }
    if (req.path == "/navflow/prg") {
        // Post, then redirect to the answer, as sites answer a form.
        res.set_redirect("/navflow/echo?via=prg", 303);
        return true;
    }
    if (req.path == "/navflow/open") {
        // to is escaped into the href and goes through jsString into window.open.
        const std::string to = req.get_param_value("to");
        send(res, "open",
             "<p><a id=\"blank\" target=\"_blank\" href=\"" + SitePage::escaped(to) +
                 "\">blank</a></p><p><button id=\"open\" onclick=\"window.open(" + SitePage::jsString(to) +
                 ")\">open</button></p>");
        return true;
    }
    return false;
}

} // namespace vexlo::sandbox
