#pragma once

#include "base/models/ReplyModel.h"
#include "platform/core/HttpClient.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace vexlo {

// One request to the service: a subclass names where it goes and how it is sent, the caller fills
// requestBody(), installs the four callbacks and calls startRequest(). The reply is read as the
// envelope {"code", "msg", "data"}.
//
// Callbacks of one exchange: finish first and exactly once, then at most one of success, fail or
// error. A cancelled exchange runs only finish. Starting a running request cancels the running
// exchange; that exchange then only runs finish, never touching the new one.
//
// The success value is a QVariant holding one of:
//   - nothing (invalid QVariant): "data" absent or null, or not mappable to the model class;
//   - a ReplyModelPtr: the mapped "data" when modelClassName() names a model (modelOf<T>());
//   - a QJsonValue: the raw "data" when no model is named (jsonOf());
//   - a QString: the reply's "msg", for requests whose success reports the message (textOf()).
//
// Lifetime: own requests through std::shared_ptr (create()). While an exchange runs the request
// keeps itself alive and lets go after its last callback, so a caller may start one and drop it.
// Callbacks must not capture the request's shared_ptr (that would keep it forever): capture a
// weak_ptr or a raw pointer, which is valid while a callback runs. A screen binds the request to
// itself with bindTo(): when the screen goes, the exchange is cancelled and no callback runs again.
class BaseApi : public std::enable_shared_from_this<BaseApi> {
public:
    using OperationId = platform::HttpClient::OperationId;
    using FinishCallback = std::function<void()>;
    using SuccessCallback = std::function<void(const QVariant& result)>;
    using FailCallback = std::function<void(const QString& message)>;
    using ErrorCallback = std::function<void(const QString& message)>;

    static constexpr int kPost = 0;
    static constexpr int kGet = 1;
    static inline const QString kServerErrorText = QStringLiteral("服务器出现错误");
    static inline const QString kNetworkErrorText = QStringLiteral("网络错误,请检查网络");

    template <class T, class... Args> static std::shared_ptr<T> create(Args&&... args) {
        return std::make_shared<T>(std::forward<Args>(args)...);
    }

    BaseApi();
    virtual ~BaseApi();
    BaseApi(const BaseApi&) = delete;
    BaseApi& operator=(const BaseApi&) = delete;

    // Where and how: the endpoint's base URL (default: the web site), the path, the two joined by
    // exactly one "/", kPost or any other value for GET, and the reply model's class name.
    virtual QString HostString() const;
    virtual QString APIName() const;
    virtual QString requestUrl() const;
    virtual int requestType() const;
    virtual QString modelClassName() const;
    // This request's own client, made on first use.
    virtual platform::HttpClient* HTTPManager();

    // Each may be empty. Replaces the callbacks installed before.
    void finishBlock(FinishCallback finish, SuccessCallback success, FailCallback fail, ErrorCallback error);
    // Cancels the running exchange (when one runs) and sends a new one.
    virtual void startRequest();
    virtual void startPostRequest();
    virtual void startGetRequest();
    // Cancels every running exchange; each then runs only its finish callback.
    void cancel();
    // Once `screen` is destroyed, the running exchange is cancelled and no callback runs again.
    void bindTo(const QObject* screen);

    // A completed HTTP exchange (status 200-299) and a failed one. A reply above the client's size
    // limit arrives here as an empty body.
    virtual void requestSuccess(OperationId operation, const QByteArray& body);
    virtual void requestFail(OperationId operation, const platform::HttpError& error);
    // Storing false runs the finish callback, every time.
    virtual void setIsRequesting(bool requesting);
    bool isRequesting() const { return m_isRequesting; }

    // The reply hook: a subclass that reads the reply itself overrides it and returns true; the base
    // answers false and reads the envelope. `result` is the parsed reply (undefined when not JSON).
    virtual bool FinishWithResultData(OperationId operation, const QJsonValue& result);
    // Report an outcome to the callbacks. The default success maps the value to modelClassName().
    virtual void successWithResultData(OperationId operation, const QVariant& value);
    virtual void failWithErrorStr(OperationId operation, const QString& message);
    virtual void errorWithError(OperationId operation, const QString& message);

    // The form fields, sent as a form body (POST) or the query (GET).
    platform::HttpParams& requestBody() { return m_requestBody; }
    const platform::HttpParams& requestBody() const { return m_requestBody; }
    // Kept for callers; never sent.
    QVariantMap& requestHeader() { return m_requestHeader; }
    // The last reply, kept until the next one arrives (also after a failure reply).
    QString jsonString() const { return QString::fromUtf8(m_body); }
    // The last reply as an object; empty when it was no object. resultValue() is the reply as parsed.
    QJsonObject resultDict() const { return m_result.toObject(); }
    QJsonValue resultValue() const { return m_result; }
    bool logResult() const { return m_logResult; }
    void setLogResult(bool log) { m_logResult = log; }
    QObject* delegate() const { return m_delegate; }
    void setDelegate(QObject* delegate) { m_delegate = delegate; }
    // Kept for callers; the request never fills it.
    QByteArray responseData() const { return m_responseData; }

    // Reading the envelope, for hooks of subclasses.
    // A non-empty JSON object; anything else is no usable reply.
    static bool isUsableReply(const QJsonValue& result);
    // "code" as an integer: absent or null is 0; a JSON number or numeric text that is a whole number;
    // nullopt for anything else ("abc", 0.5, a number beyond 64 bits), which no reader may take for 0.
    static std::optional<qint64> readCode(const QJsonObject& reply);
    // "msg" as text; null when absent or not text.
    static QString readMsg(const QJsonObject& reply);
    // Text to JSON: an object, list or single value; undefined when the text is not JSON.
    static QJsonValue parseJson(const QByteArray& body);

    // Reading a success value (see above).
    static QJsonValue jsonOf(const QVariant& value);
    static QString textOf(const QVariant& value);
    template <class T> static std::shared_ptr<T> modelOf(const QVariant& value) {
        return std::dynamic_pointer_cast<T>(value.value<ReplyModelPtr>());
    }

protected:
    using Sender = std::function<OperationId(platform::HttpClient& client, platform::HttpClient::SuccessHandler,
                                             platform::HttpClient::FailureHandler)>;
    // Sends one exchange through HTTPManager() as the running one; its outcome goes to
    // requestSuccess()/requestFail(). For subclasses with their own kind of exchange (an upload).
    void sendExchange(const Sender& send);
    // The default envelope reading (step after the hook).
    void readEnvelope(OperationId operation);

    void callSuccess(const QVariant& value);
    void callFail(const QString& message);
    void callError(const QString& message);
    void callFinish();

private:
    void onExchangeSucceeded(OperationId id, const QByteArray& body);
    void onExchangeFailed(OperationId id, const platform::HttpError& error);
    void releaseIfIdle();
    // Forgets every exchange at once: no callback runs for them again.
    void abandon();
    bool callbacksAllowed() const { return !m_bound || m_screen; }
    platform::HttpClient* client();

    bool m_logResult = false;
    std::unique_ptr<platform::HttpClient> m_client;
    QByteArray m_responseData;
    QByteArray m_body;
    bool m_requireJson = false;
    QPointer<QObject> m_delegate;
    platform::HttpParams m_requestBody;
    QVariantMap m_requestHeader;
    QJsonValue m_result{QJsonValue::Undefined};
    bool m_isRequesting = false;
    FinishCallback m_finish;
    SuccessCallback m_success;
    FailCallback m_fail;
    ErrorCallback m_error;

    bool m_bound = false;
    QPointer<const QObject> m_screen;
    // The exchange whose outcome the callbacks report; others still outstanding were cancelled.
    OperationId m_current = 0;
    QSet<OperationId> m_outstanding;
    std::shared_ptr<BaseApi> m_self;
    bool m_watchingExit = false;
};

using BaseApiPtr = std::shared_ptr<BaseApi>;

} // namespace vexlo
