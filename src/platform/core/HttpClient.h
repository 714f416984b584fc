#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QNetworkReply;
class QNetworkRequest;
class QUrl;

namespace vexlo::platform {

class Timer;

// Form fields: text to text, sent in key order.
using HttpParams = QMap<QString, QString>;

// Why an exchange failed. `code` follows the phone platform's URL error codes, so a log line reads
// the same on both; -999 (cancelled) is the one code callers act on.
struct HttpError {
    static constexpr int kCancelled = -999;
    static constexpr int kUnknown = -1;
    static constexpr int kBadUrl = -1000;
    static constexpr int kTimedOut = -1001;
    static constexpr int kCannotFindHost = -1003;
    static constexpr int kCannotConnect = -1004;
    static constexpr int kConnectionLost = -1005;
    static constexpr int kBadServerResponse = -1011;
    static constexpr int kDataLengthExceedsMaximum = -1103;
    static constexpr int kUnacceptableContent = -1016;
    static constexpr int kServerCertificateUntrusted = -1202;
    static constexpr int kMalformedJson = 3840;

    int code = kUnknown;
    int httpStatus = 0; // 0 when no HTTP reply arrived
    QString description;

    bool isCancelled() const { return code == kCancelled; }
};

// The one file of a multipart upload.
struct HttpFilePart {
    QString name;
    QString fileName;
    QString contentType;
    QByteArray data;
};

// The HTTP client of one request object: form, query and multipart requests over the shared
// network manager (one TLS configuration, no certificate error ever ignored), with per-client
// headers and a timeout. Every operation reports exactly once, on the main thread: success for
// status 200-299 with the body bytes, failure otherwise. Cancelled operations report -999 from the
// main queue, never from inside cancelAll(). Destroying the client drops its running operations
// without reporting.
//
// Whatever a server sends: a transport error ends the exchange as a failure even after a status
// arrived (a cut-off body is no reply); redirects are followed only within the origin (scheme, host,
// port) so the headers and the body never reach another host; the timeout covers the whole exchange;
// and a reply body above kMaxReplyBytes fails with kDataLengthExceedsMaximum as soon as it is known
// to be too large, never buffered whole. Compressed replies (gzip, deflate) are decoded here as they
// arrive, so the limit holds for the decoded body: a small reply that expands to gigabytes fails at
// once.
class HttpClient : public QObject {
    Q_OBJECT
public:
    using OperationId = quint64;
    using SuccessHandler = std::function<void(OperationId, const QByteArray& body)>;
    using FailureHandler = std::function<void(OperationId, const HttpError&)>;

    // Where POST parameters go: a form-encoded body, or the URL query with no body (the JSON
    // request serializer of the feedback request does the latter).
    enum class PostEncoding { FormBody, UrlQuery };

    static constexpr qint64 kDefaultTimeoutMs = 100'000;
    // Far above any reply of the service (the home data with a thousand products is well under 1 MB).
    static constexpr qint64 kMaxReplyBytes = 8 * 1024 * 1024;

    explicit HttpClient(QObject* parent = nullptr);
    ~HttpClient() override;

    OperationId post(const QString& url, const HttpParams& params, SuccessHandler onSuccess, FailureHandler onFailure);
    OperationId get(const QString& url, const HttpParams& params, SuccessHandler onSuccess, FailureHandler onFailure);
    // A multipart/form-data POST of the fields and, when given, one file part.
    OperationId postMultipart(const QString& url, const HttpParams& fields, const std::optional<HttpFilePart>& file,
                              SuccessHandler onSuccess, FailureHandler onFailure);

    // Cancels every running operation of this client; each reports -999 later, once.
    void cancelAll();
    int runningOperations() const { return int(m_operations.size()); }

    // Sent with every later request of this client. An empty value is sent as an empty header.
    void setHeader(const QString& name, const QString& value);
    void removeHeader(const QString& name);
    bool hasHeader(const QString& name) const;
    QString header(const QString& name) const;

    // Time after which a running exchange fails, however much it has received (Clock::current()).
    void setTimeoutMs(qint64 ms) { m_timeoutMs = ms; }
    qint64 timeoutMs() const { return m_timeoutMs; }

    void setPostEncoding(PostEncoding encoding) { m_postEncoding = encoding; }
    PostEncoding postEncoding() const { return m_postEncoding; }

    // When not empty, a reply of another content type fails (as a JSON response serializer does).
    void setAcceptedContentTypes(const QStringList& types);
    QStringList acceptedContentTypes() const { return m_acceptedTypes; }
    // When set, a non-empty body that is not a JSON object or list fails.
    void setRequireJson(bool require) { m_requireJson = require; }
    bool requiresJson() const { return m_requireJson; }

    // The form encoding of the parameters ("a=1&b=x%20y"), in key order.
    static QByteArray encodeForm(const HttpParams& params);
    // `url` with the encoded parameters appended to its query: after "&" when it already has one.
    static QString appendQuery(const QString& url, const HttpParams& params);

private:
    class Inflater;
    struct Operation {
        QPointer<QNetworkReply> reply;
        SuccessHandler onSuccess;
        FailureHandler onFailure;
        std::unique_ptr<Timer> timer;
        QByteArray body;                   // the 2xx body as read (and decoded) so far
        std::shared_ptr<Inflater> decoder; // while the 2xx body is compressed
        // Sends the exchange's request to a URL of its origin, with its body or (false) as a GET.
        std::function<QNetworkReply*(const QUrl&, bool keepBody)> send;
        int redirectsLeft = kMaxRedirects;
    };
    // Qt's own default.
    static constexpr int kMaxRedirects = 50;

    OperationId start(const QString& method, const QString& url, const HttpParams& params, bool multipart,
                      const std::optional<HttpFilePart>& file, SuccessHandler onSuccess, FailureHandler onFailure);
    QNetworkRequest makeRequest(const QUrl& url) const;
    void watch(OperationId id);
    void listen(OperationId id, QNetworkReply* reply);
    bool followRedirect(OperationId id, const std::shared_ptr<Operation>& op);
    void onMetaData(OperationId id);
    // Adds received bytes to the body, decoded; an error when they cannot be decoded or the body
    // has grown past the limit.
    static std::optional<HttpError> takeBytes(Operation& op, const QByteArray& bytes, int status);
    void onReadyRead(OperationId id);
    void onFinished(OperationId id);
    // Ends a running exchange at once with `error`.
    void failNow(OperationId id, const HttpError& error);
    void onTimeout(OperationId id);
    void failLater(OperationId id, FailureHandler onFailure, const HttpError& error);
    // Detaches the reply of an operation so that it never reports by itself again.
    static void dropReply(Operation& op);

    QList<std::pair<QString, QString>> m_headers;
    qint64 m_timeoutMs = kDefaultTimeoutMs;
    PostEncoding m_postEncoding = PostEncoding::FormBody;
    QStringList m_acceptedTypes;
    bool m_requireJson = false;
    QHash<OperationId, std::shared_ptr<Operation>> m_operations;
};

} // namespace vexlo::platform
