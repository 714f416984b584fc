#pragma once

#include <QJsonValue>

#include <string>

namespace httplib {
struct Response;
}

namespace vexlo::sandbox {

// What the web host's generated pages share: one frame with the site's style sheet, and server data
// put in as text or as an address, never as markup.
class SitePage {
public:
    static constexpr const char* kHtml = "text/html;charset=UTF-8";

    // `styleOrigin`: where the style sheet is, for pages of the service's other hosts (the web host's
    // own pages leave it empty).
    static void send(httplib::Response& res, const std::string& title, const std::string& body,
                     const std::string& styleOrigin = {});
    // The page around `body`, with `head` (a style sheet link, a script) in its head.
    static std::string frame(const std::string& title, const std::string& head, const std::string& body);
    // A text or a number as page text.
    static std::string escaped(const QJsonValue& value);
    static std::string escaped(const std::string& text);
    // A JavaScript string literal (single-quoted) that cannot end the attribute or the script element
    // it sits in.
    static std::string jsString(const std::string& text);
    // Only https/http addresses and site paths (put after `base`) go into href and src; anything else is "#".
    static std::string address(const QJsonValue& value, const std::string& base);
};

} // namespace vexlo::sandbox
