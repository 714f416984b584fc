/*
 * Serves the web host's product pages by matching each request against addresses held in the
 * stored "home" record. handle parses that record, after the site rewrites its origins, on every
 * request, picks the buy target from whether the request's ticket has an owner, then tries each
 * product, the bill loan's detail and list, and the two count-based lists in turn. The first match
 * sends a page through SitePage and ends the search; nothing is cached, so a changed record shows
 * on the next request.
 */
#include "ProductPages.h"

#include "AccountService.h"
#include "Site.h"
#include "SitePage.h"
#include "Store.h"

#include <httplib.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace vexlo::sandbox {
namespace {

// Lists made from a count stay a page a phone scrolls, whatever count the home data carries.
constexpr int kMaxListItems = 50;

// The bridge action and the site path the app takes for these two buttons.
const char* const kLoginAction = "hvtillwick://login";
const char* const kRechargePath = "/cfconsumeraccount/recharge";

// True when `address` (a site path or an address on the web host) names this request: the same
// path, and every query item it has with the same value.
bool names(const QJsonValue& address, const httplib::Request& req, const std::string& base) {
    // An address written with the web host's origin in front is cut back to its path, so
    // "<base>/p?id=3" and "/p?id=3" match alike; an empty address, or one on another origin, never
    // matches.
    QString text = address.toString();
    if (text.isEmpty())
        return false;
    const QString origin = QString::fromStdString(base);
    if (text.startsWith(origin + QLatin1Char('/')))
        text = text.mid(origin.size());
    if (!text.startsWith(QLatin1Char('/')))
        return false;
    const QUrl url(text);
    if (url.path() != QString::fromStdString(req.path))
        return false;
    // Only the address's own query items are compared, fully decoded; extra request parameters
    // don't stop a match, so "/p?id=3" matches /p?id=3&from=home. httplib returns an empty string
    // for a missing parameter, so an item with an empty value also matches a request lacking it.
    for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        if (req.get_param_value(key.toStdString()) != value.toStdString())
            return false;
    }
    return true;
}

// A count the service sends as a number or as text.
int countOf(const QJsonValue& value) {
    // A number is truncated toward zero; text that isn't a whole number, and any other JSON type,
    // counts as 0: "12" gives 12, "12.5" gives 0.
    if (value.isDouble())
        return int(value.toDouble());
    bool ok = false;
    const int count = value.toString().toInt(&ok);
    return ok ? count : 0;
}

// The detail pages' button has the id "buy"; a list's buttons have none.
std::string buyButton(const std::string& buy, bool soldOut, bool detail = true) {
    // A sold-out item gets a plain span, with no id and nothing to follow.
    if (soldOut)
        return "<span class=\"buy off\">已售罄</span>";
    return std::string("<a ") + (detail ? "id=\"buy\" " : "") + "class=\"buy\" href=\"" + buy + "\">立即购买</a>";
}

std::string row(const char* name, const std::string& value) {
    return std::string("<li><span>") + name + "</span><b>" + value + "</b></li>";
}

// One decimal place: 9.2 + 3 * 0.3 prints "10.1".
std::string percent(double rate) {
    return QString::number(rate, 'f', 1).toStdString();
}

} // namespace

bool ProductPages::handle(const httplib::Request& req, httplib::Response& res) {
    const std::string base = m_site.webBase();
    // A missing record falls back to "{}", and text that isn't a JSON object parses to an empty
    // object; either way every lookup finds nothing and handle returns false.
    const QJsonObject home =
        QJsonDocument::fromJson(QByteArray::fromStdString(m_site.withOrigins(m_store.record("home").value_or("{}"))))
            .object();
    const bool signedIn = m_store.ticketOwner(AccountService::ticketOf(req)).has_value();
    const std::string buy = signedIn ? std::string(kRechargePath) : std::string(kLoginAction);

    QJsonArray products = home.value("productList").toArray();
    // The newbie product is tried first, so if it shares an address with a listed product its
    // detail page wins.
    if (home.value("newbieProduct").isObject())
        products.prepend(home.value("newbieProduct"));
    for (const QJsonValue& product : products) {
        if (names(product.toObject().value("accessUrl"), req, base)) {
            productDetail(product.toObject(), buy, res);
            return true;
        }
    }
    const QJsonObject loan = home.value("piaojuLoanMoney").toObject();
    if (names(loan.value("url"), req, base)) {
        billLoanDetail(loan, buy, res);
        return true;
    }
    if (names(loan.value("listUrl"), req, base)) {
        billLoanList(loan, base, res);
        return true;
    }
    // 9.2 and 10.5 are these lists' base rates; generatedList varies them per item.
    if (names(home.value("cfCreditorAccessUrl"), req, base)) {
        generatedList("让利专区", "债权转让", countOf(home.value("cfCreditorCount")), 9.2, buy, res);
        return true;
    }
    if (names(home.value("cfloanmoneyAccessUrl"), req, base)) {
        generatedList("散标理财", "散标", countOf(home.value("cfloanmoneyCount")), 10.5, buy, res);
        return true;
    }
    return false;
}

void ProductPages::productDetail(const QJsonObject& p, const std::string& buy, httplib::Response& res) {
    const QJsonValue remaining = p.value("remainingInvestmentAmount");
    // Only a numeric remaining amount of zero or less counts as sold out; a missing or text amount
    // leaves the button live.
    const bool soldOut = remaining.isDouble() && remaining.toDouble() <= 0;
    // The share is read as text holding a fraction, so "0.35" shows as 35.0%; a JSON number or a
    // missing value gives 0.0%.
    const double share = p.value("remainingInvestmentRate").toString().toDouble() * 100;
    // Every record value placed in markup goes through SitePage::escaped first.
    const std::string name = SitePage::escaped(p.value("productName"));
    SitePage::send(
        res, name,
        "<div class=\"head\"><h1 id=\"name\">" + name + "</h1><p class=\"rate\"><b id=\"rate\">" +
            SitePage::escaped(p.value("yearRateShow")) + "</b>%</p><p>预期年化收益率</p></div><ul class=\"rows\">" +
            row("期限", "<span id=\"term\">" + SitePage::escaped(p.value("dueTime")) +
                            SitePage::escaped(p.value("interestWayShow")) + "</span>") +
            row("剩余份额",
                "<span id=\"remaining\">" + SitePage::escaped(remaining) + "</span> 元（" + percent(share) + "%）") +
            row("起投金额", SitePage::escaped(p.value("minInvestAmount")) + " 元") +
            row("还款方式", SitePage::escaped(p.value("repaymentType"))) +
            row("已购买", SitePage::escaped(p.value("orderCount")) + " 人") +
            "</ul><p class=\"note\"><a href=\"/help/security-mode\">安全保障</a></p>" + buyButton(buy, soldOut));
}

void ProductPages::billLoanList(const QJsonObject& loan, const std::string& base, httplib::Response& res) {
    SitePage::send(res, "票据理财",
                   "<h1>票据理财</h1><a class=\"item\" href=\"" + SitePage::address(loan.value("url"), base) +
                       "\"><h3>" + SitePage::escaped(loan.value("loan_money_name")) + "</h3><p><b>" +
                       SitePage::escaped(loan.value("loan_rate")) + "%</b> 年化收益 · " +
                       SitePage::escaped(loan.value("ret_peroid")) + " · " + SitePage::escaped(loan.value("desc")) +
                       "</p></a>");
}

void ProductPages::billLoanDetail(const QJsonObject& loan, const std::string& buy, httplib::Response& res) {
    const QJsonValue remaining = loan.value("remain_money");
    const bool soldOut = remaining.isDouble() && remaining.toDouble() <= 0;
    std::string tags;
    // Each tag's "text" becomes its own span; a missing tagList gives none.
    for (const QJsonValue& tag : loan.value("tagList").toArray())
        tags += "<span class=\"tag\">" + SitePage::escaped(tag.toObject().value("text")) + "</span>";
    const std::string name = SitePage::escaped(loan.value("loan_money_name"));
    SitePage::send(res, name,
                   "<div class=\"head\"><h1 id=\"name\">" + name + "</h1><p class=\"rate\"><b id=\"rate\">" +
                       SitePage::escaped(loan.value("loan_rate")) + "</b>%</p><p>" + tags +
                       "</p></div><ul class=\"rows\">" + row("期限", SitePage::escaped(loan.value("ret_peroid"))) +
                       row("剩余金额", "<span id=\"remaining\">" + SitePage::escaped(remaining) + "</span> 元") +
                       row("还款方式", SitePage::escaped(loan.value("re_pay_type"))) +
                       row("说明", SitePage::escaped(loan.value("desc"))) + "</ul>" + buyButton(buy, soldOut));
}

void ProductPages::generatedList(const char* title, const char* itemName, int count, double rate,
                                 const std::string& buy, httplib::Response& res) {
    std::string items;
    // Counts below 0 show nothing and counts above 50 show 50. Item i adds 0.3 per step of i mod 4
    // to the rate and runs 30 * (1 + i mod 6) days: item 5 of the 散标 list shows 10.8% and 180天.
    const int shown = std::clamp(count, 0, kMaxListItems);
    for (int i = 1; i <= shown; ++i) {
        items += std::string("<div class=\"item\"><h3>") + itemName + " 第" + std::to_string(i) + "期</h3><p><b>" +
                 percent(rate + (i % 4) * 0.3) + "%</b> 年化收益 · " + std::to_string(30 * (1 + i % 6)) + "天</p>" +
                 buyButton(buy, false, false) + "</div>";
    }
    // With no items the page says nothing is open for investment, rather than showing an empty
    // list.
    if (items.empty())
        items = "<p class=\"note\">暂无可投项目。</p>";
    SitePage::send(res, title, std::string("<h1>") + title + "</h1>" + items);
}

} // namespace vexlo::sandbox
