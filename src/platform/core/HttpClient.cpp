#include "HttpClient.h"

#include "MainQueue.h"
#include "NetworkAccess.h"
#include "Timer.h"

#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <algorithm>
#include <atomic>

#include <zlib.h>

Q_DECLARE_LOGGING_CATEGORY(lcNet)

namespace vexlo::platform {
namespace {

// Unique across clients, so a handle never stands for two exchanges.
std::atomic<HttpClient::OperationId> g_nextOperation{1};

int errorCodeFor(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return HttpError::kCannotConnect;
    case QNetworkReply::HostNotFoundError:
        return HttpError::kCannotFindHost;
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return HttpError::kConnectionLost;
    case QNetworkReply::TimeoutError:
        return HttpError::kTimedOut;
    case QNetworkReply::SslHandshakeFailedError:
        return HttpError::kServerCertificateUntrusted;
    case QNetworkReply::ProtocolUnknownError:
        return HttpError::kBadUrl;
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::TooManyRedirectsError:
        return HttpError::kBadServerResponse;
    default:
        return HttpError::kUnknown;
    }
}

// Qt's own read buffer per reply; what it holds is moved into the operation on every readyRead.
constexpr qint64 kReadBufferBytes = 256 * 1024;

int statusOf(const QNetworkReply* reply) {
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

bool isSuccessStatus(int status) {
    return status >= 200 && status <= 299;
}

bool isSuccessStatus(const QNetworkReply* reply) {
    return isSuccessStatus(statusOf(reply));
}

HttpError tooLarge(int status) {
    return {HttpError::kDataLengthExceedsMaximum, status,
            QStringLiteral("reply larger than %1 bytes").arg(HttpClient::kMaxReplyBytes)};
}

QString mediaType(const QNetworkReply* reply) {
    const QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    return type.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
}

bool isJsonDocument(const QByteArray& body) {
    QJsonParseError error{};
    QJsonDocument::fromJson(body, &error);
    return error.error == QJsonParseError::NoError;
}

bool hasLineBreak(const QString& text) {
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

// A name inside a quoted Content-Disposition parameter.
QByteArray quoted(const QString& name) {
    QByteArray out = name.toUtf8();
    out.replace('"', "%22").replace('\r', "").replace('\n', "");
    return out;
}

// Asked for plainly; set by us, so that Qt leaves a body as it comes. A server that compresses all
// the same is decoded here, the reply limit applying to the decoded bytes as they are decoded.
const QByteArray kAcceptEncoding = QByteArrayLiteral("identity");

} // namespace

// A zlib stream that takes the gzip and zlib forms alike.
class HttpClient::Inflater {
public:
    Inflater() { m_ok = inflateInit2(&m_stream, 15 + 32) == Z_OK; }
    ~Inflater() {
        if (m_ok)
            inflateEnd(&m_stream);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    bool ended() const { return m_ended; }

    // Decodes `in` onto `out`, stopping once `out` holds more than `limit` bytes. False when the
    // bytes are no stream of this form (or come after its end).
    bool decode(const QByteArray& in, QByteArray* out, qint64 limit) {
        if (!m_ok)
            return false;
        if (in.isEmpty())
            return true;
        if (m_ended)
            return false;
        m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
        m_stream.avail_in = uInt(in.size());
        char piece[64 * 1024];
        while (m_stream.avail_in > 0 && out->size() <= limit) {
            m_stream.next_out = reinterpret_cast<Bytef*>(piece);
            m_stream.avail_out = sizeof piece;
            const int result = inflate(&m_stream, Z_NO_FLUSH);
            out->append(piece, qsizetype(sizeof piece - m_stream.avail_out));
            if (result == Z_STREAM_END) {
                m_ended = true;
                return m_stream.avail_in == 0;
            }
            if (result != Z_OK && result != Z_BUF_ERROR)
                return false;
            if (result == Z_BUF_ERROR && m_stream.avail_out != 0)
                break; // needs more input
        }
        return true;
    }

private:
    z_stream m_stream{};
    bool m_ok = false;
    bool m_ended = false;
};

HttpClient::HttpClient(QObject* parent) : QObject(parent) {}

HttpClient::~HttpClient() {
    for (auto& op : m_operations)
        dropReply(*op);
}

HttpClient::OperationId HttpClient::post(const QString& url, const HttpParams& params, SuccessHandler onSuccess,
                                         FailureHandler onFailure) {
    return start(QStringLiteral("POST"), url, params, false, std::nullopt, std::move(onSuccess), std::move(onFailure));
}

HttpClient::OperationId HttpClient::get(const QString& url, const HttpParams& params, SuccessHandler onSuccess,
                                        FailureHandler onFailure) {
    return start(QStringLiteral("GET"), url, params, false, std::nullopt, std::move(onSuccess), std::move(onFailure));
}

HttpClient::OperationId HttpClient::postMultipart(const QString& url, const HttpParams& fields,
                                                  const std::optional<HttpFilePart>& file, SuccessHandler onSuccess,
                                                  FailureHandler onFailure) {
    return start(QStringLiteral("POST"), url, fields, true, file, std::move(onSuccess), std::move(onFailure));
}

QByteArray HttpClient::encodeForm(const HttpParams& params) {
    QByteArray out;
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(it.key()) + '=' + QUrl::toPercentEncoding(it.value());
    }
    return out;
}

QString HttpClient::appendQuery(const QString& url, const HttpParams& params) {
    if (params.isEmpty())
        return url;
    QUrl u(url);
    const QString encoded = QString::fromLatin1(encodeForm(params));
    u.setQuery(u.hasQuery() ? u.query(QUrl::FullyEncoded) + QLatin1Char('&') + encoded : encoded, QUrl::TolerantMode);
    return u.toString(QUrl::FullyEncoded);
}

void HttpClient::setHeader(const QString& name, const QString& value) {
    for (auto& h : m_headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
            h.second = value;
            return;
        }
    }
    m_headers.append({name, value});
}

void HttpClient::removeHeader(const QString& name) {
    m_headers.removeIf([&](const auto& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
}

bool HttpClient::hasHeader(const QString& name) const {
    return std::any_of(m_headers.cbegin(), m_headers.cend(),
                       [&](const auto& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
}

QString HttpClient::header(const QString& name) const {
    for (const auto& h : m_headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

void HttpClient::setAcceptedContentTypes(const QStringList& types) {
    m_acceptedTypes.clear();
    for (const QString& t : types)
        m_acceptedTypes << t.trimmed().toLower();
}

QNetworkRequest HttpClient::makeRequest(const QUrl& url) const {
    QNetworkRequest request = NetworkAccess::newRequest(url);
    for (const auto& [name, value] : m_headers) {
        // A value that came from a server (the ticket) must never add header lines of its own.
        if (hasLineBreak(name) || hasLineBreak(value)) {
            qCWarning(lcNet) << "header with a line break left out:" << name;
            continue;
        }
        QByteArray raw = value.toUtf8();
        if (raw.isNull())
            raw = QByteArray("", 0); // a null value would remove the header instead of sending it empty
        request.setRawHeader(name.toLatin1(), raw);
    }
    request.setRawHeader("Accept-Encoding", kAcceptEncoding);
    // The headers (the ticket among them) and a POST body must never follow a redirect elsewhere:
    // redirects are followed here, within the origin only. Qt's own following of a 307 with a body
    // lost the reply now and then on a busy machine (status 200, then an unknown error).
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

HttpClient::OperationId HttpClient::start(const QString& method, const QString& url, const HttpParams& params,
                                          bool multipart, const std::optional<HttpFilePart>& file,
                                          SuccessHandler onSuccess, FailureHandler onFailure) {
    const OperationId id = g_nextOperation++;
    const bool paramsInQuery =
        method == QLatin1String("GET") || (!multipart && m_postEncoding == PostEncoding::UrlQuery);
    const QUrl target(paramsInQuery ? appendQuery(url, params) : url);
    const QString scheme = target.scheme().toLower();
    if (!target.isValid() || target.host().isEmpty() ||
        (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
        qCWarning(lcNet) << "not a web address:" << target.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
        failLater(id, std::move(onFailure), {HttpError::kBadUrl, 0, QStringLiteral("bad URL")});
        return id;
    }

    // The request and its body are kept whole, so a redirect within the origin sends them again.
    const QNetworkRequest first = makeRequest(target);
    auto send = [first, method, multipart, paramsInQuery, params, file](const QUrl& to,
                                                                        bool keepBody) -> QNetworkReply* {
        QNetworkAccessManager* manager = NetworkAccess::manager();
        QNetworkRequest request(first);
        request.setUrl(to);
        if (method == QLatin1String("GET") || !keepBody) {
            request.setHeader(QNetworkRequest::ContentTypeHeader, QVariant());
            return manager->get(request);
        }
        if (multipart) {
            auto* parts = new QHttpMultiPart(QHttpMultiPart::FormDataType);
            for (auto it = params.cbegin(); it != params.cend(); ++it) {
                QHttpPart part;
                part.setRawHeader("Content-Disposition", "form-data; name=\"" + quoted(it.key()) + '"');
                part.setBody(it.value().toUtf8());
                parts->append(part);
            }
            if (file) {
                QHttpPart part;
                part.setRawHeader("Content-Disposition", "form-data; name=\"" + quoted(file->name) + "\"; filename=\"" +
                                                             quoted(file->fileName) + '"');
                part.setRawHeader("Content-Type", file->contentType.toLatin1());
                part.setBody(file->data);
                parts->append(part);
            }
            QNetworkReply* reply = manager->post(request, parts);
            parts->setParent(reply);
            return reply;
        }
        if (paramsInQuery) {
            // No body, as the JSON serializer sends it; the length says so, or the server waits for one.
            return manager->sendCustomRequest(request, "POST", QByteArray());
        }
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QStringLiteral("application/x-www-form-urlencoded; charset=utf-8"));
        return manager->post(request, encodeForm(params));
    };
    QNetworkReply* reply = send(target, true);

    auto op = std::make_shared<Operation>();
    op->reply = reply;
    op->onSuccess = std::move(onSuccess);
    op->onFailure = std::move(onFailure);
    op->send = std::move(send);
    m_operations.insert(id, op);
    watch(id);
    return id;
}

void HttpClient::watch(OperationId id) {
    const auto op = m_operations.value(id);
    listen(id, op->reply);
    // One limit for the whole exchange, redirects included: a reply that trickles must not keep it alive.
    op->timer = std::make_unique<Timer>();
    op->timer->start(m_timeoutMs, false, [this, id] { onTimeout(id); });
}

void HttpClient::listen(OperationId id, QNetworkReply* reply) {
    // Bytes are taken out of the reply as they come, so its own buffer stays small.
    reply->setReadBufferSize(kReadBufferBytes);
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, id] { onMetaData(id); });
    connect(reply, &QNetworkReply::readyRead, this, [this, id] { onReadyRead(id); });
    connect(reply, &QNetworkReply::finished, this, [this, id] { onFinished(id); });
}

bool HttpClient::followRedirect(OperationId id, const std::shared_ptr<Operation>& op) {
    QNetworkReply* reply = op->reply;
    const int status = statusOf(reply);
    if (reply->error() != QNetworkReply::NoError ||
        !(status == 301 || status == 302 || status == 303 || status == 307 || status == 308))
        return false;
    const QUrl from = reply->url();
    const QUrl to = from.resolved(reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl());
    const bool sameOrigin = to.isValid() && to.scheme().compare(from.scheme(), Qt::CaseInsensitive) == 0 &&
                            to.host().compare(from.host(), Qt::CaseInsensitive) == 0 &&
                            to.port(443) == from.port(443) && to.userInfo().isEmpty();
    if (!sameOrigin || op->redirectsLeft <= 0)
        return false;
    --op->redirectsLeft;
    reply->disconnect(this);
    reply->deleteLater();
    op->body.clear();
    op->decoder.reset();
    // A 307 or 308 repeats the request; the others become a GET without the body, as browsers do.
    op->reply = op->send(to, status == 307 || status == 308);
    listen(id, op->reply);
    return true;
}

void HttpClient::onMetaData(OperationId id) {
    const auto op = m_operations.value(id);
    if (!op || !op->reply)
        return;
    QNetworkReply* reply = op->reply;
    if (!isSuccessStatus(reply))
        return;
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > kMaxReplyBytes) {
        failNow(id, tooLarge(statusOf(reply)));
        return;
    }
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    op->decoder.reset();
    if (encoding == "gzip" || encoding == "x-gzip" || encoding == "deflate") {
        op->decoder = std::make_shared<Inflater>();
    } else if (!encoding.isEmpty() && encoding != "identity") {
        failNow(id, {HttpError::kBadServerResponse, statusOf(reply),
                     QStringLiteral("content encoding %1 not asked for").arg(QString::fromLatin1(encoding.left(40)))});
    }
}

std::optional<HttpError> HttpClient::takeBytes(Operation& op, const QByteArray& bytes, int status) {
    if (op.decoder) {
        if (!op.decoder->decode(bytes, &op.body, kMaxReplyBytes) && op.body.size() <= kMaxReplyBytes)
            return HttpError{HttpError::kBadServerResponse, status, QStringLiteral("body cannot be decoded")};
    } else {
        op.body += bytes;
    }
    if (op.body.size() > kMaxReplyBytes)
        return tooLarge(status);
    return std::nullopt;
}

void HttpClient::onReadyRead(OperationId id) {
    const auto op = m_operations.value(id);
    if (!op || !op->reply)
        return;
    QNetworkReply* reply = op->reply;
    const QByteArray chunk = reply->readAll();
    // The body of any other status is never read: keep nothing of it.
    if (!isSuccessStatus(reply))
        return;
    if (const std::optional<HttpError> error = takeBytes(*op, chunk, statusOf(reply)))
        failNow(id, *error);
}

void HttpClient::failNow(OperationId id, const HttpError& error) {
    const auto op = m_operations.take(id);
    if (!op)
        return;
    qCDebug(lcNet) << "request ended:" << error.code << error.description;
    dropReply(*op);
    // Last: the handler may delete this client.
    if (op->onFailure)
        op->onFailure(id, error);
}

void HttpClient::dropReply(Operation& op) {
    if (op.timer) {
        op.timer->stop();
        // It may be the timer whose callback is running now.
        op.timer.release()->deleteLater();
    }
    if (QNetworkReply* reply = op.reply) {
        reply->disconnect();
        // abort() emits finished() at once; nothing listens any more.
        if (reply->isRunning()) {
            reply->abort();
            // Its connection would keep receiving for nobody.
            NetworkAccess::connectionAbandoned();
        }
        reply->deleteLater();
    }
    op.reply = nullptr;
}

void HttpClient::onFinished(OperationId id) {
    const auto op = m_operations.value(id);
    if (!op || !op->reply || followRedirect(id, op))
        return;
    m_operations.remove(id);
    QNetworkReply* reply = op->reply;
    const int status = statusOf(reply);
    const QNetworkReply::NetworkError networkError = reply->error();
    std::optional<HttpError> bodyError;
    if (isSuccessStatus(reply)) {
        bodyError = takeBytes(*op, reply->readAll(), status);
        // A compressed body that stops before its end is cut short.
        if (!bodyError && op->decoder && !op->decoder->ended() && !op->body.isEmpty())
            bodyError = HttpError{HttpError::kBadServerResponse, status, QStringLiteral("compressed body cut short")};
    }
    const QByteArray body = std::exchange(op->body, {});
    const QString type = mediaType(reply);
    const QString where = reply->url().toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
    dropReply(*op);

    std::optional<HttpError> error;
    if (networkError != QNetworkReply::NoError && (status == 0 || isSuccessStatus(status))) {
        // Whatever status came first: a body cut short, a refused redirect or a dropped connection
        // is no reply.
        error =
            HttpError{errorCodeFor(networkError), status, QStringLiteral("transport error %1").arg(int(networkError))};
    } else if (status == 0) {
        error = HttpError{HttpError::kUnknown, 0, QStringLiteral("no reply")};
    } else if (!isSuccessStatus(status)) {
        error = HttpError{HttpError::kBadServerResponse, status, QStringLiteral("HTTP status %1").arg(status)};
    } else if (bodyError) {
        error = bodyError;
    } else if (!m_acceptedTypes.isEmpty() && !(type.isEmpty() && body.isEmpty()) && !m_acceptedTypes.contains(type)) {
        error = HttpError{HttpError::kUnacceptableContent, status, QStringLiteral("content type %1").arg(type)};
    } else if (m_requireJson && !body.trimmed().isEmpty() && !isJsonDocument(body)) {
        error = HttpError{HttpError::kMalformedJson, status, QStringLiteral("reply is not JSON")};
    }

    // Reporting comes last: the handler may delete this client.
    if (error) {
        qCDebug(lcNet) << "request failed:" << where << error->code << error->description;
        if (op->onFailure)
            op->onFailure(id, *error);
    } else if (op->onSuccess) {
        op->onSuccess(id, body);
    }
}

void HttpClient::onTimeout(OperationId id) {
    const auto op = m_operations.take(id);
    if (!op)
        return;
    qCDebug(lcNet) << "request timed out after" << m_timeoutMs << "ms";
    dropReply(*op);
    if (op->onFailure)
        op->onFailure(id, {HttpError::kTimedOut, 0, QStringLiteral("timed out")});
}

void HttpClient::cancelAll() {
    auto ops = std::exchange(m_operations, {});
    QList<OperationId> ids = ops.keys();
    std::sort(ids.begin(), ids.end());
    for (OperationId id : ids) {
        auto& op = ops[id];
        dropReply(*op);
        failLater(id, std::move(op->onFailure), {HttpError::kCancelled, 0, QStringLiteral("cancelled")});
    }
}

void HttpClient::failLater(OperationId id, FailureHandler onFailure, const HttpError& error) {
    if (!onFailure)
        return;
    MainQueue::post([id, onFailure = std::move(onFailure), error] { onFailure(id, error); }, this);
}

} // namespace vexlo::platform
