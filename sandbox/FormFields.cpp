/*
 * Reads request fields for the sandbox pages. form picks the body's fields by content type. query
 * and rawQuery read the text after ? in the target. value looks in the body first, then in the
 * query. parseUrlEncoded and percentDecode do the decoding that both share.
 */
#include "FormFields.h"

#include <httplib.h>

namespace vexlo::sandbox {

FormFields::Map FormFields::form(const httplib::Request& req) {
    Map fields;
    const std::string type = req.get_header_value("Content-Type");
    // rfind at position 0 is a prefix test, so a type that carries a charset parameter still
    // counts.
    if (type.rfind("application/x-www-form-urlencoded", 0) == 0) {
        fields = parseUrlEncoded(req.body);
    } else if (req.is_multipart_form_data()) {
        for (const auto& [name, part] : req.files) {
            if (part.filename.empty())
                fields[name] = part.content;
        }
    }
    return fields;
}

FormFields::Map FormFields::query(const httplib::Request& req) {
    return parseUrlEncoded(rawQuery(req));
}

std::string FormFields::rawQuery(const httplib::Request& req) {
    const auto mark = req.target.find('?');
    return mark == std::string::npos ? std::string() : req.target.substr(mark + 1);
}

std::string FormFields::value(const httplib::Request& req, const std::string& name) {
    // Both maps are parsed again on every call; a body field hides a query field with the same
    // name.
    const Map body = form(req);
    if (auto it = body.find(name); it != body.end())
        return it->second;
    const Map q = query(req);
    if (auto it = q.find(name); it != q.end())
        return it->second;
    return {};
}

FormFields::Map FormFields::parseUrlEncoded(std::string_view text) {
    Map fields;
    while (!text.empty()) {
        const auto amp = text.find('&');
        const std::string_view pair = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
        // Empty pairs from && or a trailing & are skipped, and a pair without = gives its name an
        // empty value: "a=1&&b" yields a=1 and b empty.
        if (pair.empty())
            continue;
        const auto eq = pair.find('=');
        const std::string name = percentDecode(pair.substr(0, eq));
        fields[name] = eq == std::string_view::npos ? std::string() : percentDecode(pair.substr(eq + 1));
    }
    return fields;
}

std::string FormFields::percentDecode(std::string_view text) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out += char(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace vexlo::sandbox
