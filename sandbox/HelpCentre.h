#pragma once

#include <string>

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace vexlo::sandbox {

// The help centre's questions and answers: the list under "常见问题" (/help/faq/), one page per answer
// (/help/faq/<name>/) and the search the centre's form posts to (/help/search/). Its start page,
// /help/help-center, is a file: in the app that path is an action that shows the help tab.
class HelpCentre {
public:
    // False when the path is none of the centre's generated pages.
    static bool handle(const httplib::Request& req, httplib::Response& res);
};

} // namespace vexlo::sandbox
