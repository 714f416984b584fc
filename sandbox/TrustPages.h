#pragma once

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace vexlo::sandbox {

// Pages that try to drive the app's bridge, served alike by the service's web host and by outside
// hosts, so a test can show the same page acting on one and refused on the other:
//   /trust/attack?how=…&to=…   a page that navigates to `to` by the means `how` (see TrustPages.cpp)
//   /trust/link?to=…[&target=_top]  a page that is one link (id "go") to `to`
//   /trust/frame?src=…         a page with one frame showing `src`
//   /redirect?to=…[&status=…]  a redirect (302 unless 301/303/307/308 is asked) to `to`
// A bridge callback named "answered" lands in the request log as /trust/answered.
class TrustPages {
public:
    static bool handle(const httplib::Request& req, httplib::Response& res);
};

} // namespace vexlo::sandbox
