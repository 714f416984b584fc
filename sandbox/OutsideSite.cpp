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
    const char* const head = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>";
    if (req.path == "/") {
        res.set_content(std::string(head) + "Other site</title></head><body><h1>Other site</h1>"
                                            "<p><a href=\"/page2.html\">Next page</a></p></body></html>",
                        "text/html;charset=UTF-8");
        return true;
    }
    if (req.path == "/page2.html") {
        res.set_content(std::string(head) + "Other site, page 2</title></head><body><h1>Page 2</h1></body></html>",
                        "text/html;charset=UTF-8");
        return true;
    }
    if (req.path == "/share") {
        // Stands in for the microblog's web share page; it only says what it was given.
        res.set_content(std::string(head) + "Share</title></head><body><h1>Share</h1><p>" +
                            std::to_string(req.params.size()) + " fields</p></body></html>",
                        "text/html;charset=UTF-8");
        return true;
    }
    return false;
}

} // namespace vexlo::sandbox
