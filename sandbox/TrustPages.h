#pragma once

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace vexlo::sandbox {

// Pages that try to drive the app's bridge, served alike by the service's web host and by outside
// hosts, so a test can show the same page acting on one and refused on the other:
//   /trust/at/HOW/TARGET       a page that navigates to TARGET (logout, LOGOUT, home, help, recharge,
//                              away: an
//                              outside page, plain: an own page) by the means HOW (see
//                              TrustPages.cpp; "click" is a link, id "go", for the test to click)
//   /trust/via/link|redirect/HOST/HOW/TARGET  a link (id "go") or a redirect to that page on HOST
//                              (own, other, lookalike)
//   /trust/framed/HOST/TARGET[/click]  a page whose yellow frame of HOST is one link moving the whole
//                              page to TARGET (id "frame"; with "click", a click handler setting
//                              top.location that first requests /trust/clicked), above it the page's
//                              own link (id "top") to TARGET or to the site path it names (page:
//                              /trust/landed, help, zichan, recharge, root, loan, login, register,
//                              vrealname)
//   /trust/inframe/HOST/HOW/TARGET  an own page holding the attack page of HOST in a frame
//   /trust/roundtrip           a link (id "go") to own -> 302 -> other -> 302 -> /trust/landed
//   /trust/roundtrip/HOW/TARGET  the same, landing on the own attack page HOW/TARGET
//   /trust/replaced            a red page, what a frame would put in the page's place
//   /trust/query/link          a link (id "go") to /trust/query/page?q=a%26b%23c&n=1&p=%2B
//   /trust/cache/item          text any cache may keep for an hour
//   /redirect?to=…[&status=…]  a redirect (302 unless 301/303/307/308 is asked) to `to`
// A bridge callback named "answered" lands in the request log as /trust/answered.
class TrustPages {
public:
    static bool handle(const httplib::Request& req, httplib::Response& res);
};

} // namespace vexlo::sandbox
