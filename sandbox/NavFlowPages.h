#pragma once

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace vexlo::sandbox {

// Pages that lead on from a container in every way a page can, served alike by the service's web
// host and by outside hosts:
//   /navflow/form        a POST form (id "f", its button "go") to /navflow/echo with q=利率, and a
//                        link (id "link") to /navflow/echo?via=link; a second POST form (id "f2", its
//                        button "goPrg") to /navflow/prg
//   /navflow/prg         answers with a 303 to /navflow/echo?via=prg
//   /navflow/echo        says how it was asked for: the method (id "method") and q (id "q")
//   /navflow/open?to=URL a target=_blank link (id "blank") and a window.open button (id "open") to URL
class NavFlowPages {
public:
    static bool handle(const httplib::Request& req, httplib::Response& res);
};

} // namespace vexlo::sandbox
