#include "WebSite.h"

#include "Envelope.h"
#include "FormFields.h"
#include "PngImages.h"
#include "Store.h"

#include <httplib.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <fstream>
#include <map>
#include <sstream>

namespace vexlo::sandbox {
namespace {

const char* const kHtml = "text/html;charset=UTF-8";

std::string contentTypeOf(const std::filesystem::path& file) {
    static const std::map<std::string, std::string> kTypes = {
        {".html", kHtml},
        {".htm", kHtml},
        {".js", "application/javascript;charset=UTF-8"},
        {".css", "text/css;charset=UTF-8"},
        {".json", "application/json;charset=UTF-8"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".svg", "image/svg+xml"},
        {".txt", "text/plain;charset=UTF-8"},
    };
    const auto it = kTypes.find(file.extension().string());
    return it == kTypes.end() ? std::string("application/octet-stream") : it->second;
}

std::string pictureType(const std::string& bytes) {
    if (bytes.rfind("\x89PNG", 0) == 0)
        return "image/png";
    if (bytes.rfind("\xff\xd8", 0) == 0)
        return "image/jpeg";
    return "application/octet-stream";
}

} // namespace

WebSite::WebSite(Store& store, int port, std::filesystem::path webDir)
    : Site(port), m_store(store), m_webDir(std::move(webDir)) {}

bool WebSite::handle(const httplib::Request& req, httplib::Response& res) {
    const std::string& path = req.path;
    if (path == "/api/lastVersion") {
        lastVersion(req, res);
        return true;
    }
    if (path == "/") {
        page(res, "vexlo",
             "<h1>vexlo</h1><p>稳健理财，从这里开始。</p>"
             "<p><a href=\"/help/security-mode\">安全保障</a></p>");
        return true;
    }
    if (path == "/download") {
        page(res, "下载新版本", "<h1>下载新版本</h1><p>新版本正在发布中。</p>");
        return true;
    }
    return image(path, res) || uploadedPicture(path, res) || staticFile(path, res);
}

void WebSite::lastVersion(const httplib::Request& req, httplib::Response& res) {
    if (FormFields::value(req, "appType") != "1") {
        Envelope::send(res, 1, QStringLiteral("参数错误"));
        return;
    }
    const std::string record = withOrigins(m_store.record("version").value_or("{}"));
    Envelope::send(res, 0, QStringLiteral("成功"), QJsonDocument::fromJson(QByteArray::fromStdString(record)).object());
}

bool WebSite::image(const std::string& path, httplib::Response& res) {
    const std::string prefix = "/img/", suffix = ".png";
    if (path.rfind(prefix, 0) != 0 || path.size() <= prefix.size() + suffix.size() ||
        path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const auto png = PngImages::named(path.substr(prefix.size(), path.size() - prefix.size() - suffix.size()));
    if (!png)
        return false;
    res.set_content(*png, "image/png");
    return true;
}

bool WebSite::uploadedPicture(const std::string& path, httplib::Response& res) {
    const std::string prefix = "/upload/feedback/";
    if (path.rfind(prefix, 0) != 0)
        return false;
    const std::string digits = path.substr(prefix.size());
    if (digits.empty() || digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const auto bytes = m_store.picture(std::stoll(digits));
    if (!bytes)
        return false;
    res.set_content(*bytes, pictureType(*bytes));
    return true;
}

bool WebSite::staticFile(const std::string& path, httplib::Response& res) {
    namespace fs = std::filesystem;
    // Only plain relative names below the web folder: no "..", no hidden files, no back doors.
    std::string relative = path.substr(1);
    if (relative.empty() || relative.back() == '/')
        relative += "index.html";
    fs::path candidate = fs::path(relative).lexically_normal();
    for (const auto& part : candidate) {
        const std::string s = part.string();
        if (s.empty() || s[0] == '.' || s.find('\\') != std::string::npos || s.find('\0') != std::string::npos)
            return false;
    }
    std::error_code ec;
    const fs::path root = fs::canonical(m_webDir, ec);
    if (ec)
        return false;
    fs::path file = fs::canonical(root / candidate, ec);
    if (!ec && fs::is_directory(file))
        file = fs::canonical(file / "index.html", ec);
    if (ec || !fs::is_regular_file(file))
        return false;
    const auto [rootEnd, fileIt] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    if (rootEnd != root.end())
        return false;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    res.set_content(withOrigins(content.str()), contentTypeOf(file));
    return true;
}

void WebSite::page(httplib::Response& res, const std::string& title, const std::string& body) {
    res.set_content("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
                    "content=\"width=device-width\"><title>" +
                        title + "</title></head><body>" + body + "</body></html>",
                    kHtml);
}

} // namespace vexlo::sandbox
