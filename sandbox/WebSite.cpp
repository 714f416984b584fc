/*
 * Serves the web host. handle tries the trust and navigation pages, then the fixed paths, the help
 * centre and the product pages, and last the PNG pictures, the uploaded feedback pictures and the
 * files of the web folder. It returns false when none of them matches. Pages are built as HTML
 * strings from Store records, with every shown value put through SitePage's escaping and address
 * helpers. Records and static files pass through withOrigins before they are parsed or sent.
 */
#include "WebSite.h"

#include "AccountService.h"
#include "Envelope.h"
#include "FormFields.h"
#include "HelpCentre.h"
#include "NavFlowPages.h"
#include "PngImages.h"
#include "SitePage.h"
#include "Store.h"
#include "TrustPages.h"

#include <httplib.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fstream>
#include <map>
#include <sstream>

namespace vexlo::sandbox {
namespace {

// SitePage's HTML content type, used both in the extension table and for the web home reply.
const char* const kHtml = SitePage::kHtml;

// The lookup is case-sensitive on the extension as written. ".HTML", ".jpeg" or a name with no
// extension all fall to application/octet-stream.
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

// Local shorthands for SitePage's helpers, so the page builders below stay short.
std::string escaped(const QJsonValue& value) {
    return SitePage::escaped(value);
}

std::string address(const QJsonValue& value, const std::string& base) {
    return SitePage::address(value, base);
}

// One product as a link card to its accessUrl, resolved against base. kind becomes the link's CSS
// class ("newbie" or "product" here), and every field shown is escaped first.
std::string productBlock(const QJsonObject& product, const std::string& base, const char* kind) {
    return std::string("<a class=\"") + kind + "\" href=\"" + address(product.value("accessUrl"), base) + "\"><h3>" +
           escaped(product.value("productName")) + "</h3><p><b>" + escaped(product.value("yearRateShow")) +
           "%</b> 年化收益 · " + escaped(product.value("dueTime")) + escaped(product.value("interestWayShow")) + " · " +
           escaped(product.value("orderCount")) + "人已购买</p><span class=\"buy\">立即购买</span></a>";
}

// Picks the type from the stored bytes rather than from a name. rfind(x, 0) == 0 is a starts-with
// test, and anything else, an empty string included, is octet-stream.
std::string pictureType(const std::string& bytes) {
    if (bytes.rfind("\x89PNG", 0) == 0)
        return "image/png";
    if (bytes.rfind("\xff\xd8", 0) == 0)
        return "image/jpeg";
    return "application/octet-stream";
}

} // namespace

// The product pages get the store and this site.
WebSite::WebSite(Store& store, int port, std::filesystem::path webDir)
    : Site(port), m_store(store), m_webDir(std::move(webDir)), m_products(store, *this) {}

// Fixed routes come before the web folder, so a file there can never shadow them. The trust and
// navigation pages are asked before everything else.
bool WebSite::handle(const httplib::Request& req, httplib::Response& res) {
    const std::string& path = req.path;
    if (TrustPages::handle(req, res))
        return true;
    if (NavFlowPages::handle(req, res))
        return true;
    // Matched on the path alone, whatever the method.
    if (path == "/api/lastVersion") {
        lastVersion(req, res);
        return true;
    }
    if (path == "/") {
        SitePage::send(res, "vexlo",
                       "<h1>vexlo</h1><p>稳健理财，从这里开始。</p>"
                       "<p><a href=\"/help/security-mode\">安全保障</a></p>");
        return true;
    }
    if (path == "/webhome") {
        webHome(res);
        return true;
    }
    if (path == "/cfconsumeraccount/showzichan" || path == "/cfconsumeraccount/showzichan/") {
        assetPage(req, res);
        return true;
    }
    if (HelpCentre::handle(req, res))
        return true;
    // Only the POST answer is made here. A GET of the same path goes on to the product pages and
    // then the file lookup.
    if ((path == "/cfconsumeraccount/recharge" || path == "/cfconsumeraccount/recharge/") && req.method == "POST") {
        // The sandbox takes no money: the form's answer says so and leads back.
        SitePage::send(res, "充值",
                       "<div class=\"head\"><h1>沙盒不收取款项</h1><p>这是沙盒服务，充值不会扣款，账户余额也不会变化。"
                       "</p></div><ul class=\"rows links\"><li><a id=\"again\" href=\"/cfconsumeraccount/recharge\">"
                       "返回充值</a></li><li><a id=\"assets\" href=\"/cfconsumeraccount/showzichan\">我的资产</a>"
                       "</li></ul>");
        return true;
    }
    if (path == "/download") {
        SitePage::send(res, "下载新版本",
                       "<h1>下载新版本</h1><p>新版本正在发布中。</p><p class=\"note\">桌面版随源码构建："
                       "取得新版本后运行 scripts/run 即可。</p>");
        return true;
    }
    if (m_products.handle(req, res))
        return true;
    // Each of the three returns false, without touching res, when the path is not its own or
    // nothing is found. A miss in all three makes handle return false.
    return image(path, res) || uploadedPicture(path, res) || staticFile(path, res);
}

void WebSite::lastVersion(const httplib::Request& req, httplib::Response& res) {
    // Any appType other than exactly "1" gets code 1 and a parameter-error message.
    if (FormFields::value(req, "appType") != "1") {
        Envelope::send(res, 1, QStringLiteral("参数错误"));
        return;
    }
    // A missing record becomes "{}". Text that is not a JSON object also parses to an empty
    // QJsonObject, so the reply then carries an empty data object.
    const std::string record = withOrigins(m_store.record("version").value_or("{}"));
    Envelope::send(res, 0, QStringLiteral("成功"), QJsonDocument::fromJson(QByteArray::fromStdString(record)).object());
}

void WebSite::webHome(httplib::Response& res) {
    // Every link on the page is made absolute against this site's base.
    const std::string base = webBase();
    const QJsonObject data =
        QJsonDocument::fromJson(QByteArray::fromStdString(withOrigins(m_store.record("home").value_or("{}")))).object();
    std::string body = "<style>body{margin:0;font-family:sans-serif;background:#f1f2f3;color:#323232}"
                       "a{display:block;color:inherit;text-decoration:none;background:#fff;margin-bottom:10px;"
                       "padding:10px 15px}img{width:100%;display:block}.buy{color:#fff;background:#f62;"
                       "padding:4px 12px;border-radius:3px}h3{margin:0 0 6px}</style>";
    // A missing or non-array field gives an empty array, so absent banners, news or products write
    // nothing.
    for (const QJsonValue& banner : data.value("banners").toArray()) {
        const QJsonObject b = banner.toObject();
        body += "<a class=\"banner\" href=\"" + address(b.value("pageUrl"), base) + "\"><img src=\"" +
                address(b.value("imageSrc"), base) + "\" alt=\"\"></a>";
    }
    for (const QJsonValue& news : data.value("newsList").toArray())
        body += "<p class=\"news\">" + escaped(news.toObject().value("newsTitle")) + "</p>";
    body += "<a href=\"" + base + "/help/activ150507\">关于我们</a><a href=\"" + base +
            "/help/security-mode\">安全保障</a>";
    // The newbie card appears only when that field is an object, and the heading below only when
    // there is at least one product.
    if (data.value("newbieProduct").isObject())
        body += productBlock(data.value("newbieProduct").toObject(), base, "newbie");
    const QJsonArray products = data.value("productList").toArray();
    if (!products.isEmpty())
        body += "<h2>热门理财</h2>";
    for (const QJsonValue& product : products)
        body += productBlock(product.toObject(), base, "product");
    // The bill loan card uses its own field names and shows no order count.
    if (data.value("piaojuLoanMoney").isObject()) {
        const QJsonObject p = data.value("piaojuLoanMoney").toObject();
        body += "<a class=\"piaoju\" href=\"" + address(p.value("url"), base) + "\"><h3>" +
                escaped(p.value("loan_money_name")) + "</h3><p><b>" + escaped(p.value("loan_rate")) + "%</b> · " +
                escaped(p.value("ret_peroid")) + "</p><span class=\"buy\">立即购买</span></a>";
    }
    // These two links are always written, even when the record lacks their fields.
    body += "<a class=\"other\" href=\"" + address(data.value("cfloanmoneyAccessUrl"), base) + "\">散标理财 " +
            escaped(data.value("cfloanmoneyCount")) + "</a><a class=\"other\" href=\"" +
            address(data.value("cfCreditorAccessUrl"), base) + "\">让利专区 " + escaped(data.value("cfCreditorCount")) +
            "</a>";
    // Its own style in the page: the web home is timed against the native one, one request each.
    res.set_content(SitePage::frame("理财", {}, body), kHtml);
}

// Only /img/NAME.png with a non-empty NAME matches. For "/img/logo.png" (13 chars), substr(5, 13 -
// 5 - 4) gives "logo", while "/img/.png" fails the size test.
bool WebSite::image(const std::string& path, httplib::Response& res) {
    const std::string prefix = "/img/", suffix = ".png";
    if (path.rfind(prefix, 0) != 0 || path.size() <= prefix.size() + suffix.size() ||
        path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    // An unknown name falls through to the uploaded pictures and the web folder.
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
    // 1 to 18 decimal digits keeps std::stoll from going out of range, since the largest 18-digit
    // number stays below the signed 64-bit limit of about 9.2e18. Leading zeros are allowed: "007"
    // is picture 7.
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
    // "/" maps to "index.html" and "/docs/" to "docs/index.html".
    if (relative.empty() || relative.back() == '/')
        relative += "index.html";
    // Normalising first turns "a/../b" into "b". A leading ".." stays and is refused by the dot
    // test below.
    fs::path candidate = fs::path(relative).lexically_normal();
    // A part is refused when it is empty, starts with a dot (hidden names, "." and ".."), or holds
    // a backslash or a NUL.
    for (const auto& part : candidate) {
        const std::string s = part.string();
        if (s.empty() || s[0] == '.' || s.find('\\') != std::string::npos || s.find('\0') != std::string::npos)
            return false;
    }
    std::error_code ec;
    // Without an existing web folder, nothing is served from it.
    const fs::path root = fs::canonical(m_webDir, ec);
    if (ec)
        return false;
    // canonical resolves symbolic links and fails on a missing file, which ends the lookup.
    fs::path file = fs::canonical(root / candidate, ec);
    // A directory named without its slash, such as "/docs", gets its index.html too.
    if (!ec && fs::is_directory(file))
        file = fs::canonical(file / "index.html", ec);
    if (ec || !fs::is_regular_file(file))
        return false;
    // The file is inside the folder only if every component of root matches the start of file. A
    // link that resolves elsewhere is refused here.
    const auto [rootEnd, fileIt] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    if (rootEnd != root.end())
        return false;
    // The whole file, text or binary, is read and goes through withOrigins. Its type comes from
    // the extension of the resolved file.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    res.set_content(withOrigins(content.str()), contentTypeOf(file));
    return true;
}

void WebSite::assetPage(const httplib::Request& req, httplib::Response& res) {
    // Whose ticket cookie arrived, so a test sees the page was asked for with the right login.
    const auto phone = m_store.ticketOwner(AccountService::ticketOf(req));
    // What a signed-out user sees; after "退出登录" the page turns into it without a new load.
    const std::string signedOut = "<p class=\"note\">登录后查看资产、充值和账户设置。</p>"
                                  "<a id=\"login\" class=\"buy\" href=\"hvtillwick://login\">登录</a>"
                                  "<ul class=\"rows links\"><li><a id=\"register\" "
                                  "href=\"hvtillwick://register\">注册</a></li>"
                                  "<li><a id=\"aboutUs\" href=\"hvtillwick://jump/about\">关于我们</a></li></ul>";
    // With no ticket owner, only the signed-out block is sent, with no script and no account rows.
    if (!phone) {
        SitePage::send(res, "我的资产",
                       "<div class=\"head\"><h1>我的资产</h1><p id=\"owner\">未登录</p></div>" + signedOut);
        return;
    }
    // The bridge's callback after "退出登录": the app has cleared the ticket by then.
    // Appended to a named string: GCC 12 at -O2 mistakes a concatenation on a temporary std::string for a
    // write into its 16-byte inline buffer (-Wstringop-overflow).
    std::string body = "<script>function loggedOut() {"
                       " document.getElementById('owner').textContent = '已退出登录';"
                       " document.getElementById('money').hidden = true;"
                       " document.getElementById('account').hidden = true;"
                       " document.getElementById('signedOut').hidden = false; }</script>";
    // The month form posts to the detail page with a preset month.
    body += "<form id=\"query\" class=\"bar\" method=\"post\" action=\"/cfconsumeraccount/detail/\">"
            "<input name=\"month\" value=\"2026-12\"><button id=\"queryGo\" type=\"submit\">查询明细</button>"
            "</form><div class=\"head\"><h1>我的资产</h1><p id=\"owner\">";
    // The phone is escaped because it lands in HTML.
    body += SitePage::escaped(*phone);
    // Every signed-in user sees the same fixed balance. The logout link's percent-encoded params
    // name loggedOut as the callback.
    body += "</p><div id=\"money\"><p class=\"rate\"><b id=\"balance\">12,345.67</b> 元</p><p>总资产</p>"
            "</div></div><div id=\"account\">"
            "<ul class=\"rows links\">"
            "<li><a id=\"detail\" href=\"/cfconsumeraccount/detail/\">资产明细</a></li>"
            "<li><a id=\"recharge\" href=\"/cfconsumeraccount/recharge\">充值</a></li></ul>"
            "<ul class=\"rows links\">"
            "<li><a id=\"pwdManage\" href=\"hvtillwick://jump/pwdManage\">账户安全</a></li>"
            "<li><a id=\"about\" href=\"hvtillwick://jump/about\">关于我们</a></li>"
            "<li><a id=\"feedback\" href=\"hvtillwick://jump/feedback\">意见反馈</a></li></ul>"
            "<a id=\"logout\" class=\"buy plain\" "
            "href=\"hvtillwick://logout?params=%7B%22callback%22%3A%22loggedOut%22%7D\">退出登录</a></div>"
            "<div id=\"signedOut\" hidden>";
    // The signed-out block is sent hidden inside #signedOut so that loggedOut() can reveal it
    // without a reload. The ids the script uses (owner, money, account, signedOut) must all stay
    // in this body.
    body += signedOut;
    body += "</div>";
    SitePage::send(res, "我的资产", body);
}

} // namespace vexlo::sandbox
