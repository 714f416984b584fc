#include "base/net/BaseApi.h"

#include "base/models/JsonRead.h"
#include "base/net/RequestUi.h"
#include "platform/core/AppConfig.h"
#include "platform/core/MainQueue.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QUrl>

#include <cmath>

Q_DECLARE_LOGGING_CATEGORY(lcNet)

namespace vexlo {

using platform::HttpClient;
using platform::HttpError;

namespace {

const QString kCodeKey = QStringLiteral("code");
const QString kMsgKey = QStringLiteral("msg");
const QString kDataKey = QStringLiteral("data");

// For log lines: the query may carry what the user typed.
QString withoutQuery(const QString& url) {
    return QUrl(url).toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
}

} // namespace

BaseApi::BaseApi() = default;

BaseApi::~BaseApi() = default;

QString BaseApi::HostString() const {
    return platform::AppConfig::webBaseUrl();
}

QString BaseApi::APIName() const {
    return QStringLiteral("test");
}

QString BaseApi::requestUrl() const {
    QString host = HostString();
    QString path = APIName();
    if (host.endsWith(QLatin1Char('/')) && path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    else if (!host.endsWith(QLatin1Char('/')) && !path.startsWith(QLatin1Char('/')) && !path.isEmpty())
        host += QLatin1Char('/');
    return host + path;
}

int BaseApi::requestType() const {
    return kPost;
}

QString BaseApi::modelClassName() const {
    return {};
}

HttpClient* BaseApi::client() {
    if (!m_client)
        m_client = std::make_unique<HttpClient>();
    return m_client.get();
}

HttpClient* BaseApi::HTTPManager() {
    return client();
}

void BaseApi::finishBlock(FinishCallback finish, SuccessCallback success, FailCallback fail, ErrorCallback error) {
    m_finish = std::move(finish);
    m_success = std::move(success);
    m_fail = std::move(fail);
    m_error = std::move(error);
}

void BaseApi::bindTo(const QObject* screen) {
    m_bound = true;
    m_screen = screen;
    if (!screen)
        return;
    QObject::connect(screen, &QObject::destroyed, client(), [this] {
        // Nothing is reported to a screen that is gone: the exchanges end here rather than on their
        // cancel reports, which never come when the screen went with the application on its way out.
        cancel();
        abandon();
        releaseIfIdle();
    });
}

void BaseApi::startRequest() {
    if (m_isRequesting)
        HTTPManager()->cancelAll();
    setIsRequesting(true);
    // Owned through a shared_ptr: stay alive until the last callback. Otherwise the owner keeps it,
    // and destroying it drops the exchange unreported.
    if (auto self = weak_from_this().lock()) {
        m_self = std::move(self);
        // Still running when the application object goes: no report can come any more, so nothing
        // would let go of the request.
        if (!m_watchingExit && QCoreApplication::instance()) {
            m_watchingExit = true;
            QObject::connect(QCoreApplication::instance(), &QObject::destroyed, client(), [this] {
                // Destroying the client drops its exchanges; the main queue is gone already.
                abandon();
                // Last statement: this may be the last owner.
                auto self = std::move(m_self);
            });
        }
    }
    if (requestType() == kPost)
        startPostRequest();
    else
        startGetRequest();
}

void BaseApi::startPostRequest() {
    const QString url = requestUrl();
    qCDebug(lcNet) << "POST" << withoutQuery(url);
    sendExchange([&](HttpClient& http, HttpClient::SuccessHandler ok, HttpClient::FailureHandler fail) {
        return http.post(url, m_requestBody, std::move(ok), std::move(fail));
    });
}

void BaseApi::startGetRequest() {
    const QString url = requestUrl();
    qCDebug(lcNet) << "GET" << withoutQuery(url);
    sendExchange([&](HttpClient& http, HttpClient::SuccessHandler ok, HttpClient::FailureHandler fail) {
        return http.get(url, m_requestBody, std::move(ok), std::move(fail));
    });
}

void BaseApi::sendExchange(const Sender& send) {
    HttpClient& http = *HTTPManager();
    // The reply is parsed once, in requestSuccess: the client's own JSON check would parse it again.
    m_requireJson = http.requiresJson();
    http.setRequireJson(false);
    // The client never reports from inside the call, so the id is known before any outcome.
    const OperationId id = send(
        http, [this](OperationId op, const QByteArray& body) { onExchangeSucceeded(op, body); },
        [this](OperationId op, const HttpError& error) { onExchangeFailed(op, error); });
    m_current = id;
    m_outstanding.insert(id);
}

void BaseApi::cancel() {
    if (m_client)
        m_client->cancelAll();
}

void BaseApi::abandon() {
    finishBlock(nullptr, nullptr, nullptr, nullptr);
    m_outstanding.clear();
    m_current = 0;
    m_isRequesting = false;
}

void BaseApi::onExchangeSucceeded(OperationId id, const QByteArray& body) {
    if (!m_outstanding.remove(id))
        return;
    if (id == m_current) {
        m_current = 0;
        requestSuccess(id, body);
    } else {
        // Superseded by a restart: it ends, and reports nothing about the exchange now running.
        callFinish();
    }
    releaseIfIdle();
}

void BaseApi::onExchangeFailed(OperationId id, const HttpError& error) {
    if (!m_outstanding.remove(id))
        return;
    if (id == m_current) {
        m_current = 0;
        if (error.code == HttpError::kDataLengthExceedsMaximum) {
            // A reply too large to read is a server fault, read as an empty reply.
            requestSuccess(id, QByteArray());
        } else {
            requestFail(id, error);
        }
    } else {
        RequestUi::hideLoadingInKeyWindow();
        callFinish();
    }
    releaseIfIdle();
}

void BaseApi::releaseIfIdle() {
    if (!m_outstanding.isEmpty() || !m_self)
        return;
    // Let go on the next turn: this may be the last owner, and the client is still on the stack.
    platform::MainQueue::post([self = std::move(m_self)] {});
}

void BaseApi::requestSuccess(OperationId operation, const QByteArray& body) {
    m_body = body;
    m_result = parseJson(body);
    if (m_requireJson && !body.trimmed().isEmpty() && !m_result.isObject() && !m_result.isArray()) {
        requestFail(operation, HttpError{HttpError::kMalformedJson, 200, QStringLiteral("reply is not JSON")});
        return;
    }
    // A subclass may have ended the exchange already; finish runs once.
    if (m_isRequesting)
        setIsRequesting(false);
    if (FinishWithResultData(operation, m_result))
        return;
    readEnvelope(operation);
}

void BaseApi::readEnvelope(OperationId operation) {
    if (m_body.isEmpty() || !isUsableReply(m_result)) {
        qCDebug(lcNet) << "reply is empty or not an object";
        failWithErrorStr(operation, kServerErrorText);
        return;
    }
    const QJsonObject reply = m_result.toObject();
    const std::optional<qint64> code = readCode(reply);
    if (!code) {
        qCDebug(lcNet) << "reply code is not a whole number";
        const QString msg = readMsg(reply);
        failWithErrorStr(operation, msg.isEmpty() ? kServerErrorText : msg);
        return;
    }
    qCDebug(lcNet) << "reply code" << *code;
    if (*code != 0) {
        failWithErrorStr(operation, readMsg(reply));
        return;
    }
    const QJsonValue data = reply.value(kDataKey);
    successWithResultData(operation, data.isUndefined() || data.isNull() ? QVariant() : QVariant::fromValue(data));
}

void BaseApi::requestFail(OperationId operation, const HttpError& error) {
    RequestUi::hideLoadingInKeyWindow();
    if (m_isRequesting)
        setIsRequesting(false);
    if (!error.isCancelled())
        errorWithError(operation, kNetworkErrorText);
}

void BaseApi::setIsRequesting(bool requesting) {
    m_isRequesting = requesting;
    if (!requesting)
        callFinish();
}

bool BaseApi::FinishWithResultData(OperationId, const QJsonValue&) {
    return false;
}

void BaseApi::successWithResultData(OperationId, const QVariant& value) {
    const QString model = modelClassName();
    if (model.isEmpty()) {
        callSuccess(value);
        return;
    }
    const ReplyModelPtr mapped = ModelMapper::make(model, jsonOf(value));
    callSuccess(mapped ? QVariant::fromValue(mapped) : QVariant());
}

void BaseApi::failWithErrorStr(OperationId, const QString& message) {
    callFail(message);
}

void BaseApi::errorWithError(OperationId, const QString& message) {
    callError(message);
}

void BaseApi::callFinish() {
    // Copies: a callback may install new callbacks, which would free the running one.
    if (auto f = m_finish; f && callbacksAllowed())
        f();
}

void BaseApi::callSuccess(const QVariant& value) {
    if (auto f = m_success; f && callbacksAllowed())
        f(value);
}

void BaseApi::callFail(const QString& message) {
    if (auto f = m_fail; f && callbacksAllowed())
        f(message);
}

void BaseApi::callError(const QString& message) {
    if (auto f = m_error; f && callbacksAllowed())
        f(message);
}

bool BaseApi::isUsableReply(const QJsonValue& result) {
    return result.isObject() && !result.toObject().isEmpty();
}

std::optional<qint64> BaseApi::readCode(const QJsonObject& reply) {
    const QJsonValue value = reply.value(kCodeKey);
    if (value.isUndefined() || value.isNull())
        return 0;
    if (value.isDouble()) {
        // Integers the reader kept exact.
        const QVariant exact = value.toVariant();
        if (exact.typeId() == QMetaType::LongLong)
            return exact.toLongLong();
    }
    if (!value.isDouble() && !value.isString())
        return std::nullopt;
    const std::optional<double> number = JsonRead::number(value);
    if (!number || std::trunc(*number) != *number)
        return std::nullopt;
    // 2^63 and beyond do not fit; such a code is not any code we know, and never 0.
    if (*number >= 9223372036854775808.0 || *number < -9223372036854775808.0)
        return std::nullopt;
    return static_cast<qint64>(*number);
}

QString BaseApi::readMsg(const QJsonObject& reply) {
    return JsonRead::text(reply, kMsgKey).value_or(QString());
}

QJsonValue BaseApi::parseJson(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error == QJsonParseError::NoError) {
        if (doc.isObject())
            return doc.object();
        if (doc.isArray())
            return doc.array();
    }
    // A single value ("null", "5", "\"x\"") is JSON too.
    const QJsonDocument wrapped = QJsonDocument::fromJson('[' + body + ']', &error);
    if (error.error == QJsonParseError::NoError && wrapped.array().size() == 1)
        return wrapped.array().first();
    return QJsonValue(QJsonValue::Undefined);
}

QJsonValue BaseApi::jsonOf(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QJsonValue>())
        return value.value<QJsonValue>();
    return QJsonValue(QJsonValue::Undefined);
}

QString BaseApi::textOf(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QString>())
        return value.toString();
    return {};
}

} // namespace vexlo
