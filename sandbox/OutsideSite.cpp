#include "OutsideSite.h"

#include "NavFlowPages.h"
#include "TrustPages.h"

#include <httplib.h>

namespace vexlo::sandbox {

bool OutsideSite::handle(const httplib::Request& req, httplib::Response& res) {
    if (TrustPages::handle(req, res))
        return true;
    if (NavFlowPages::handle(req, res))
        return true;
    // Each page is built by appending to a named string: GCC 12 at -O2 mistakes a concatenation on a
    // temporary std::string for a write into its 16-byte inline buffer (-Wstringop-overflow).
    std::string page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>";
    if (req.path == "/") {
        page += "Other site</title></head><body><h1>Other site</h1>"
                "<p><a href=\"/page2.html\">Next page</a></p></body></html>";
        res.set_content(page, "text/html;charset=UTF-8");
        return true;
    }
    if (req.path == "/page2.html") {
        page += "Other site, page 2</title></head><body><h1>Page 2</h1></body></html>";
        res.set_content(page, "text/html;charset=UTF-8");
        return true;
    }
    if (req.path == "/share") {
        // Stands in for the microblog's web share page; it only says what it was given.
        page += "Share</title></head><body><h1>Share</h1><p>";
        page += std::to_string(req.params.size());
        page += " fields</p></body></html>";
        res.set_content(page, "text/html;charset=UTF-8");
        return true;
    }
    return false;
}

} // namespace vexlo::sandbox
