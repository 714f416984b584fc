#pragma once

#include <map>
#include <string>
#include <string_view>

namespace httplib {
struct Request;
}

namespace vexlo::sandbox {

// Form fields of a request, kept apart from its query: an url-encoded body, or the text parts
// (parts without a file name) of a multipart body. A repeated name keeps its last value.
class FormFields {
public:
    using Map = std::map<std::string, std::string>;

    static Map form(const httplib::Request& req);
    static Map query(const httplib::Request& req);
    // The raw query text after "?", undecoded.
    static std::string rawQuery(const httplib::Request& req);
    // A field of the body, else of the query; empty when neither has it.
    static std::string value(const httplib::Request& req, const std::string& name);
    static Map parseUrlEncoded(std::string_view text);
    static std::string percentDecode(std::string_view text);
};

} // namespace vexlo::sandbox
