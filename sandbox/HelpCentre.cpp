/*
 * Generates the help centre's pages from a fixed list of questions. handle routes the search, list
 * and answer paths. searchPage filters the list by the words of the q field. Each page is built as
 * markup and sent through SitePage::send. Every row links through questionRow, so a question's
 * name fixes its address.
 */
#include "HelpCentre.h"

#include "FormFields.h"
#include "SitePage.h"

#include <httplib.h>

#include <QString>

#include <vector>

namespace vexlo::sandbox {
namespace {

// All three fields are static texts, and title and answer go into the pages without escaping.
struct Question {
    const char* name; // its page: /help/faq/<name>/
    const char* title;
    const char* answer; // paragraphs, as markup
};

const std::vector<Question>& questions() {
    // Built once on first use; the order here is the order of the list, of the other-question rows
    // and of the search results.
    static const std::vector<Question> kQuestions = {
        {"login", "如何登录？忘记登录密码怎么办？",
         "<p>在“我的账户”里点“登录”，输入手机号和登录密码即可；也可以选“手机动态码登录”，用短信验证码登录。"
         "</p><p>忘记登录密码时，在登录页点“忘记密码?”，用短信验证码设置新的登录密码。多次输错密码后，"
         "登录需要再填写图片验证码。</p>"},
        {"sms", "收不到短信验证码怎么办？",
         "<p>请确认手机号填写无误、手机信号正常，并查看短信是否被拦截；倒计时结束后可以重新获取。</p>"
         "<p>沙盒不发真的短信：验证码打印在运行沙盒的终端里，也列在沙盒的“短信验证码”页面"
         "（/_sandbox/sms）上。</p>"},
        {"gesture", "什么是手势密码？忘记手势密码怎么办？",
         "<p>手势密码保护本机上的账户：登录后画一个至少连接 4 "
         "个点的图案，之后打开应用时、或离开应用十分钟以上再回来时，画出这个图案即可进入。"
         "</p><p>连续 5 次画错，手势密码会关闭，重新登录后再设置新的手势即可。</p>"},
        {"purchase", "如何购买理财产品？利率怎么算？",
         "<p>在“理财”里选择产品，看清预期年化利率、期限和起投金额后购买。购买前需要登录；账户余额不足时先充值"
         "（沙盒不收取款项）。</p><p>收益按预期年化利率计算：收益 = 投资金额 × 年化利率 × 天数 ÷ 365。</p>"},
        {"feedback", "如何提交意见反馈？",
         "<p>在“我的账户”里点“意见反馈”，写下你的问题或建议，可以附上截图，然后提交。</p>"},
    };
    return kQuestions;
}

// The words of the query, each of which a question must hold (in its title or its answer).
std::vector<QString> wordsOf(const std::string& query) {
    std::vector<QString> words;
    // simplified collapses every run of white space into one space and trims the ends, so "  短信
    // 密码 " gives two words.
    const QString simplified = QString::fromStdString(query).simplified();
    for (const QString& word : simplified.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        words.push_back(word);
    return words;
}

bool matches(const Question& q, const std::vector<QString>& words) {
    // The answer is searched with its markup, and every word must appear somewhere, ignoring case:
    // "短信 密码" matches only the login question.
    const QString text = QString::fromUtf8(q.title) + QLatin1Char(' ') + QString::fromUtf8(q.answer);
    for (const QString& word : words) {
        if (!text.contains(word, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

// Pages are built by appending to named strings: GCC 12 at -O2 mistakes a concatenation on a temporary
// std::string for a write into its 16-byte inline buffer (-Wstringop-overflow).
std::string questionRow(const Question& q) {
    std::string row = "<li><a href=\"/help/faq/";
    row += q.name;
    row += "/\">";
    row += q.title;
    row += "</a></li>";
    return row;
}

void faqList(httplib::Response& res) {
    std::string rows;
    for (const Question& q : questions())
        rows += questionRow(q);
    std::string body = "<h1>常见问题</h1><ul class=\"rows links\" id=\"questions\">";
    body += rows;
    body += "</ul><p class=\"note\"><a id=\"more\" href=\"/help/faq2/\">更多问题</a></p>";
    SitePage::send(res, "常见问题", body);
}

void answerPage(const Question& q, httplib::Response& res) {
    std::string others;
    for (const Question& other : questions()) {
        // Compares addresses, so only the question being shown is left out of the other rows.
        if (&other != &q)
            others += questionRow(other);
    }
    std::string body = "<div class=\"panel\"><h1>";
    body += q.title;
    body += "</h1>";
    body += q.answer;
    body += "</div><p class=\"note\">其他问题</p><ul class=\"rows links\">";
    body += others;
    body += "</ul><p class=\"note\"><a id=\"faq\" href=\"/help/faq/\">返回常见问题</a></p>";
    SitePage::send(res, q.title, body);
}

void searchPage(const std::string& query, httplib::Response& res) {
    const std::vector<QString> words = wordsOf(query);
    std::string rows;
    int found = 0;
    for (const Question& q : questions()) {
        // A query with no words gives no results rather than every question.
        if (!words.empty() && matches(q, words)) {
            rows += questionRow(q);
            ++found;
        }
    }
    // The query is escaped before it is shown; the question rows are not.
    const std::string shown = SitePage::escaped(query);
    // The summary is the page's first row, 44 high like the centre's form, in a pale orange.
    std::string body = "<p id=\"summary\" class=\"found\">";
    if (words.empty()) {
        body += "请输入要搜索的词";
    } else if (found == 0) {
        body += "没有找到与“";
        body += shown;
        body += "”有关的问题";
    } else {
        body += "与“";
        body += shown;
        body += "”有关的问题：";
        body += std::to_string(found);
        body += " 个";
    }
    body += "</p>";
    if (found > 0) {
        body += "<ul class=\"rows links\" id=\"results\">";
        body += rows;
        body += "</ul>";
    }
    body += "<p class=\"note\">也可以看看<a id=\"faq\" href=\"/help/faq/\">常见问题</a></p>";
    SitePage::send(res, "搜索结果", body);
}

} // namespace

bool HelpCentre::handle(const httplib::Request& req, httplib::Response& res) {
    const std::string& path = req.path;
    // Each path is matched exactly, with or without its trailing slash. The list is checked before
    // the prefix test, which would otherwise accept it with an empty name.
    if (path == "/help/search/" || path == "/help/search") {
        searchPage(FormFields::value(req, "q"), res);
        return true;
    }
    if (path == "/help/faq/" || path == "/help/faq") {
        faqList(res);
        return true;
    }
    const std::string prefix = "/help/faq/";
    if (path.rfind(prefix, 0) != 0)
        return false;
    std::string name = path.substr(prefix.size());
    // Only one trailing slash is dropped: /help/faq/gesture/ finds gesture, while
    // /help/faq/gesture// finds nothing and returns false.
    if (!name.empty() && name.back() == '/')
        name.pop_back();
    for (const Question& q : questions()) {
        if (name == q.name) {
            answerPage(q, res);
            return true;
        }
    }
    // An unknown name leaves the response untouched and reports false to the caller.
    return false;
}

} // namespace vexlo::sandbox
