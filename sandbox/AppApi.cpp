/*
 * Serves the sandbox's app API: a login check and the home page for any method, and feedback and
 * feedback pictures for POST only, each answered through Envelope. The login check and feedback
 * read the ticket only from the PPU header and resolve it through the Store, and the home page
 * serves the Store's "home" record. Picture uploads pass through the UploadGate before they are
 * stored, and each answers with a URL under webBase() built from the stored id.
 */
#include "AppApi.h"

#include "Envelope.h"
#include "FormFields.h"
#include "Store.h"
#include "UploadGate.h"

#include <httplib.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <map>

namespace vexlo::sandbox {
namespace {

// Only the header is read here, not the cookie that AccountService::ticketOf also accepts.
const char* const kPpuHeader = "PPU";
// Device headers the feedback request carries; kept with the record.
const char* const kFeedbackHeaders[] = {"channelId", "clientType", "version", "osVersion", "deviceId", "brand"};

} // namespace

// checkLogin and homePage answer any method; the feedback routes answer only POST, and other
// methods fall through to false.
bool AppApi::handle(const httplib::Request& req, httplib::Response& res) {
    if (req.path == "/api/login/checkLogin")
        checkLogin(req, res);
    else if (req.path == "/api/cfloanmoney/show")
        homePage(res);
    else if (req.path == "/api/feedback/add" && req.method == "POST")
        addFeedback(req, res);
    else if (req.path == "/api/feedback/uploadpic" && req.method == "POST")
        uploadPicture(req, res);
    else
        return false;
    return true;
}

void AppApi::checkLogin(const httplib::Request& req, httplib::Response& res) {
    const auto phone = m_store.ticketOwner(req.get_header_value(kPpuHeader));
    if (!phone) {
        // An unknown or missing ticket answers code 1 here, not the 514 that the passport service
        // uses.
        Envelope::send(res, 1, QStringLiteral("登录已失效，请重新登录"));
        return;
    }
    Envelope::send(res, 0, QStringLiteral("成功"), QJsonObject{{"userName", QString::fromStdString(*phone)}});
}

void AppApi::homePage(httplib::Response& res) {
    const auto data = m_store.record("home");
    // With no stored record an empty object is served; text that isn't a JSON object also yields
    // an empty "data" object from doc.object().
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(withOrigins(data.value_or("{}"))));
    Envelope::send(res, 0, QStringLiteral("成功"), doc.object());
}

void AppApi::addFeedback(const httplib::Request& req, httplib::Response& res) {
    // The client puts "req" into the URL query; a body field is taken as well.
    const std::string text = FormFields::value(req, "req");
    const QJsonDocument record = QJsonDocument::fromJson(QByteArray::fromStdString(text));
    // Rejects anything but a JSON object with a non-blank "feedContent"; whitespace alone counts
    // as empty.
    if (!record.isObject() || record.object().value("feedContent").toString().trimmed().isEmpty()) {
        Envelope::send(res, 1, QStringLiteral("反馈内容不能为空"));
        return;
    }
    QJsonObject device;
    // Absent headers are stored as empty strings, so every record carries all six keys.
    for (const char* name : kFeedbackHeaders)
        device.insert(QLatin1String(name), QString::fromStdString(req.get_header_value(name)));
    // Without a valid ticket the feedback is still stored, with an empty phone.
    const std::string phone = m_store.ticketOwner(req.get_header_value(kPpuHeader)).value_or(std::string());
    // The picture addresses the record names, by their number.
    static const QRegularExpression picKey(QStringLiteral("^picUrl([1-9][0-9]{0,2})$"));
    // Keyed by number, so URLs come out in numeric order: picUrl2 before picUrl10, where text
    // order would put picUrl10 first; the pattern accepts picUrl1 to picUrl999 and ignores
    // picUrl0, picUrl01 and non-string values.
    std::map<int, std::string> pictures;
    const QJsonObject fields = record.object();
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        const auto match = picKey.match(it.key());
        if (match.hasMatch() && it.value().isString())
            pictures[match.captured(1).toInt()] = it.value().toString().toStdString();
    }
    std::vector<std::string> urls;
    for (const auto& [number, url] : pictures)
        urls.push_back(url);
    // The full "req" text is stored, not the parsed object; a negative result is answered as busy.
    if (m_store.addFeedback(text, phone, QJsonDocument(device).toJson(QJsonDocument::Compact).toStdString(), urls) <
        0) {
        Envelope::send(res, 9999, QStringLiteral("系统繁忙，请稍后再试"));
        return;
    }
    Envelope::send(res, 0, QStringLiteral("感谢您的反馈"));
}

void AppApi::uploadPicture(const httplib::Request& req, httplib::Response& res) {
    if (!req.has_file("pic") || req.get_file_value("pic").content.empty()) {
        Envelope::send(res, 1, QStringLiteral("请选择要上传的图片"));
        return;
    }
    // A negative place means the gate refused the upload, and nothing is stored.
    const int place = m_uploads.pass();
    if (place < 0) {
        Envelope::send(res, 9999, QStringLiteral("系统繁忙，请稍后再试"));
        return;
    }
    const httplib::MultipartFormData pic = req.get_file_value("pic");
    // Stored as it is let through, so the numbers follow the order of the answers.
    const std::int64_t id = m_store.addPicture(pic.content, pic.filename);
    // Released before the id is checked, so a failed store still frees the place.
    m_uploads.done(place);
    if (id < 0) {
        Envelope::send(res, 9999, QStringLiteral("系统繁忙，请稍后再试"));
        return;
    }
    const std::string url = webBase() + "/upload/feedback/" + std::to_string(id);
    Envelope::send(res, 0, QStringLiteral("上传成功"), QString::fromStdString(url));
}

} // namespace vexlo::sandbox
