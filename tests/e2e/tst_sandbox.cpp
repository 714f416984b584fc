// The sandbox service as the app's tests rely on it: both loopback addresses, hosts, faults, the
// request log, certificates, and the data it serves.
#include "support/SandboxProcess.h"
#include "support/TestSupport.h"

#include <vexlo/Settings.h>

#include <QEventLoop>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslSocket>
#include <QTest>
#include <QUrlQuery>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <memory>

using vexlo::test::SandboxProcess;

namespace {

// Holds the outcome of one request made through the network manager. When no HTTP answer came, as
// on a reset or a timeout, status stays 0 and body stays empty.
struct Answer {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    // If the body is not a JSON object, this gives an empty object. That is why callers read
    // "code" with toInt(-1) when a success is expected and with toInt(0) when a refusal is
    // expected: a missing code then fails either way.
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

// Holds the outcome of one hand-written HTTP/1.1 exchange over a TLS socket. It is used where the
// Host header, the address family or the TLS errors have to be controlled or seen directly.
struct RawAnswer {
    bool encrypted = false;
    QList<QSslError::SslError> sslErrors;
    QByteArray statusLine;
    QByteArray body;
};

// The client side of the sandbox's "password"/"mobile" scheme, enough to check that it decrypts.
QString encryptLikeTheClient(const QByteArray& plain) {
    // The public key comes from the source tree. If the file cannot be opened, the function gives
    // an empty string, which later checks catch as a wrong size or a failed decrypt.
    QFile pemFile(QStringLiteral(VEXLO_SOURCE_DIR "/config/sandbox-keys/rsa_public.pem"));
    if (!pemFile.open(QIODevice::ReadOnly))
        return {};
    const QByteArray pem = pemFile.readAll();
    // The memory BIO is only needed while the PEM is parsed, so it is freed as soon as the key is
    // read.
    BIO* bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    EVP_PKEY* key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    BIO_free_all(bio);
    // The buffer holds the RSA output. `len` is both the room offered and, after EVP_PKEY_encrypt,
    // the number of bytes written.
    QByteArray block(128, '\0');
    size_t len = size_t(block.size());
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
    // The steps short-circuit: context creation, init, PKCS#1 v1.5 padding and encryption must
    // each succeed before the next runs. Only then is `ok` true.
    const bool ok =
        ctx && EVP_PKEY_encrypt_init(ctx) == 1 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) &&
        EVP_PKEY_encrypt(ctx, reinterpret_cast<unsigned char*>(block.data()), &len,
                         reinterpret_cast<const unsigned char*>(plain.constData()), size_t(plain.size())) == 1;
    // The context and the key are freed whether or not encryption succeeded.
    EVP_PKEY_CTX_free(ctx);
    EVP_PKEY_free(key);
    // Only a 128-byte RSA block goes on. Any failure, or an output of another size, gives an empty
    // string.
    if (!ok || len != 128)
        return {};
    // The RSA block is then XORed with a keystream from an RC4-style generator. It runs over a
    // 128-entry permutation and is seeded by the stream key from the settings. The key is cycled
    // byte by byte when it is shorter than 128.
    const std::string_view streamKey = vexlo::settings::kStreamKey;
    // The permutation starts as the identity, 0 to 127.
    unsigned char s[128];
    for (int i = 0; i < 128; ++i)
        s[i] = static_cast<unsigned char>(i);
    // This is the key schedule. Each step moves `j` by the current entry plus one key byte, modulo
    // 128, and swaps the two entries, so the table stays a permutation of 0 to 127.
    for (int i = 0, j = 0; i < 128; ++i) {
        j = (j + s[i] + static_cast<unsigned char>(streamKey[size_t(i) % streamKey.size()])) % 128;
        std::swap(s[i], s[j]);
    }
    // This is the keystream. For each of the 128 block bytes, `i` and `j` advance, two entries
    // swap, and the entry at their sum modulo 128 is XORed into the byte.
    for (int n = 0, i = 0, j = 0; n < 128; ++n) {
        i = (i + 1) % 128;
        j = (j + s[i]) % 128;
        std::swap(s[i], s[j]);
        block[n] = char(block[n] ^ s[(s[i] + s[j]) % 128]);
    }
    // A trailing byte 1 marks the cipher text, making 129 bytes. The sandbox's decrypt refuses a
    // block without it.
    block.append(char(1));
    // 129 bytes form 43 groups of three, so the unpadded base64url text is always 172 characters
    // long.
    return QString::fromLatin1(block.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace

// Checks, over real TLS connections, what the sandbox serves to the app's tests. One sandbox
// process is started for the whole run. Each test then gets a fresh network manager and an empty
// fault list and request log, so counts and faults never leak from one test to the next.
class TestSandbox : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void bothLoopbackAddressesAnswer_data();
    void bothLoopbackAddressesAnswer();
    void hostsAreToldApart_data();
    void hostsAreToldApart();
    void faultReplacesTheAnswer_data();
    void faultReplacesTheAnswer();
    void faultThatNeverAnswersLeavesOthersServed();
    void faultCountsItsTimes();
    void logRecordsQueryFormAndHeaders();
    void logRecordsMultipartAndStoresThePicture();
    void untrustedPortFailsVerification();
    void homeDataHasEveryField();
    void ticketPassesTheLoginCheck();
    void versionRecordIsServedAndReplaced();
    void feedbackNeedsItsContent();
    void decryptsWhatTheClientEncrypts();
    void accountServiceRegistersAndLogsIn();
    void demoAccountOnlyWhereAskedFor();
    void smsCodesShowOnOutputAndPage();
    void helpSearchFindsQuestionsByWord_data();
    void helpSearchFindsQuestionsByWord();
    void rechargeSaysNoMoneyIsTaken();

private:
    // "code" of a password login with the client's encryption.
    int passwordLogin(const SandboxProcess& sandbox, const QString& phone, const QString& password);

    // Every request is sent with `m_ssl`, so the sandbox's own CA is trusted and peers are
    // verified. A timeout of 0 leaves the transfer timeout unset.
    Answer fetch(const QByteArray& method, const QString& url, const QByteArray& body = {},
                 const QList<QPair<QByteArray, QByteArray>>& headers = {}, int timeoutMs = 0,
                 QHttpMultiPart* multipart = nullptr);
    // Dials `address` directly, but checks the certificate against the service's name.
    RawAnswer rawGet(const QString& address, int port, const QByteArray& host, const QByteArray& path);

    // This is started once in initTestCase and shared by every test; init only clears its faults
    // and log.
    SandboxProcess m_sandbox;
    // Replaced in init for each test.
    std::unique_ptr<QNetworkAccessManager> m_nam;
    // The default trust store plus the sandbox's CA, with peer verification on. Both fetch and
    // rawGet use it, and demoAccountOnlyWhereAskedFor adds a second sandbox's CA to it.
    QSslConfiguration m_ssl;
};

void TestSandbox::initTestCase() {
    // Every later test needs both the trusted port and the port whose certificate is not in
    // `m_ssl`.
    QVERIFY(m_sandbox.start());
    QVERIFY(m_sandbox.untrustedPort() > 0);
    m_ssl = QSslConfiguration::defaultConfiguration();
    m_ssl.addCaCertificates(QSslCertificate::fromPath(m_sandbox.caFile(), QSsl::Pem));
    m_ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
}

void TestSandbox::init() {
    // A fresh manager per test, so no connection (or its Qt-side retry) carries over.
    m_nam = std::make_unique<QNetworkAccessManager>();
    // Without these two calls, a fault left by one test would still apply in the next. The
    // requestsTo and requestLog counts would also include earlier tests' requests.
    m_sandbox.clearFaults();
    m_sandbox.clearLog();
}

Answer TestSandbox::fetch(const QByteArray& method, const QString& url, const QByteArray& body,
                          const QList<QPair<QByteArray, QByteArray>>& headers, int timeoutMs,
                          QHttpMultiPart* multipart) {
    // The request carries the configuration with the sandbox's CA. Without it, every HTTPS request
    // to the sandbox would fail its handshake.
    QNetworkRequest request{QUrl(url)};
    request.setSslConfiguration(m_ssl);
    // Qt 6.4 leaves a reply unfinished when a connection that offered HTTP/2 is dropped before any answer.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // When set, the transfer timeout aborts a stalled reply with OperationCanceledError. For
    // example, the 300 ms limit against a 10000 ms delay ends that way.
    if (timeoutMs > 0)
        request.setTransferTimeout(timeoutMs);
    // Plain POST bodies are sent as form data so the sandbox parses them into the logged "form".
    // Multipart uploads keep the type and boundary that QHttpMultiPart sets.
    if (method == "POST" && !multipart)
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    // Raw headers are applied after the content type.
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    // A multipart body goes through post. Everything else goes through sendCustomRequest with the
    // verb as given, so a GET is sent with an empty body.
    QNetworkReply* reply =
        multipart ? m_nam->post(request, multipart) : m_nam->sendCustomRequest(request, method, body);
    // A local event loop makes the call synchronous. It is quit by the reply's finished signal.
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // If the reply has already finished, finished has already been emitted, and exec would wait
    // forever. So the loop runs only when the reply has not finished yet.
    if (!reply->isFinished())
        loop.exec();
    // The status is 0 when no HTTP status arrived. The body is read only from a reply that is
    // still open.
    Answer answer{reply->error(), reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                  reply->isOpen() ? reply->readAll() : QByteArray(),
                  reply->header(QNetworkRequest::ContentTypeHeader).toByteArray()};
    // The reply is deleted on a later pass of the event loop, after the answer has been copied
    // out.
    reply->deleteLater();
    return answer;
}

RawAnswer TestSandbox::rawGet(const QString& address, int port, const QByteArray& host, const QByteArray& path) {
    RawAnswer answer;
    QSslSocket socket;
    // Peer verification is on here too, so an unknown issuer makes the handshake fail instead of
    // being ignored.
    socket.setSslConfiguration(m_ssl);
    // Each TLS error is recorded as its enum, so tests can see why the handshake failed. Nothing
    // calls ignoreSslErrors, so any error leaves the socket unencrypted.
    connect(&socket, &QSslSocket::sslErrors, [&](const QList<QSslError>& errors) {
        for (const QSslError& e : errors)
            answer.sslErrors << e.error();
    });
    // The certificate is checked against the service's name, whatever address we dial.
    socket.connectToHostEncrypted(address, quint16(port), QStringLiteral("www.vexlo.localhost"));
    // If the handshake has not finished within 10 seconds, or has failed, only `encrypted` and
    // `sslErrors` are filled in.
    answer.encrypted = socket.waitForEncrypted(10000);
    if (!answer.encrypted)
        return answer;
    // "Connection: close" makes the server close the socket after its answer, which ends the read
    // loop below without waiting for the timeout.
    socket.write("GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n");
    QByteArray all;
    // Reads until the peer closes or no data comes for 10 seconds.
    while (socket.waitForReadyRead(10000))
        all += socket.readAll();
    // Bytes that arrived together with the close are picked up here.
    all += socket.readAll();
    // The status line is everything before the first CRLF, and the body is everything after the
    // first blank line.
    answer.statusLine = all.left(all.indexOf("\r\n"));
    answer.body = all.mid(all.indexOf("\r\n\r\n") + 4);
    return answer;
}

void TestSandbox::bothLoopbackAddressesAnswer_data() {
    QTest::addColumn<QString>("address");
    QTest::newRow("IPv4 loopback") << QStringLiteral("127.0.0.1");
    QTest::newRow("IPv6 loopback") << QStringLiteral("::1");
}

// The same request must succeed over both IPv4 and IPv6.
void TestSandbox::bothLoopbackAddressesAnswer() {
    QFETCH(QString, address);
    // The port is the trusted one, so verification against the sandbox's CA must succeed.
    const RawAnswer answer = rawGet(address, m_sandbox.port(), "www.vexlo.localhost", "/");
    QVERIFY(answer.encrypted);
    QCOMPARE(answer.statusLine, QByteArray("HTTP/1.1 200 OK"));
}

// The sandbox routes by Host header. The web host, an outside host (with or without a port
// suffix), the app API host and an unknown host each answer differently. A path that climbs out of
// the web folder is refused.
void TestSandbox::hostsAreToldApart_data() {
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("statusLine");
    QTest::addColumn<QByteArray>("bodyPart");
    QTest::newRow("web site home") << QByteArray("www.vexlo.localhost") << QByteArray("/")
                                   << QByteArray("HTTP/1.1 200 OK") << QByteArray("vexlo");
    QTest::newRow("outside site home") << QByteArray("other.localhost") << QByteArray("/")
                                       << QByteArray("HTTP/1.1 200 OK") << QByteArray("Other site");
    QTest::newRow("host name with port") << QByteArray("other.localhost:1234") << QByteArray("/")
                                         << QByteArray("HTTP/1.1 200 OK") << QByteArray("Other site");
    QTest::newRow("app API has no home page")
        << QByteArray("app.vexlo.localhost") << QByteArray("/") << QByteArray("HTTP/1.1 404 Not Found") << QByteArray();
    QTest::newRow("home data only on the app API")
        << QByteArray("www.vexlo.localhost") << QByteArray("/api/cfloanmoney/show")
        << QByteArray("HTTP/1.1 404 Not Found") << QByteArray();
    QTest::newRow("unknown host") << QByteArray("nobody.localhost") << QByteArray("/")
                                  << QByteArray("HTTP/1.1 404 Not Found") << QByteArray();
    QTest::newRow("web folder escape refused") << QByteArray("www.vexlo.localhost") << QByteArray("/../CMakeLists.txt")
                                               << QByteArray("HTTP/1.1 404 Not Found") << QByteArray();
}

void TestSandbox::hostsAreToldApart() {
    QFETCH(QByteArray, host);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, statusLine);
    QFETCH(QByteArray, bodyPart);
    // Every row dials IPv4 loopback; only the Host header and the path change.
    const RawAnswer answer = rawGet(QStringLiteral("127.0.0.1"), m_sandbox.port(), host, path);
    QCOMPARE(answer.statusLine, statusLine);
    // An empty `bodyPart` is contained in any body, so the 404 rows check only the status line.
    QVERIFY(answer.body.contains(bodyPart));
}

// Each row sets one fault on the home-data path and gives the error, status and body the client
// must then see. In "reset" no HTTP answer arrives, so status stays 0. The last row only delays,
// so the real answer, with its "code":0, still comes.
void TestSandbox::faultReplacesTheAnswer_data() {
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("status 500 with text")
        << QJsonObject{{"status", 500}, {"body", "broken"}, {"contentType", "text/plain"}} << 0
        << int(QNetworkReply::InternalServerError) << 500 << QByteArray("broken");
    QTest::newRow("empty body") << QJsonObject{{"body", ""}} << 0 << int(QNetworkReply::NoError) << 200 << QByteArray();
    QTest::newRow("malformed JSON") << QJsonObject{{"body", "{\"code\":"}} << 0 << int(QNetworkReply::NoError) << 200
                                    << QByteArray("{\"code\":");
    QTest::newRow("reset") << QJsonObject{{"reset", true}} << 0 << int(QNetworkReply::RemoteHostClosedError) << 0
                           << QByteArray();
    QTest::newRow("delay beyond the client's patience")
        << QJsonObject{{"delayMs", 10000}} << 300 << int(QNetworkReply::OperationCanceledError) << 0 << QByteArray();
    QTest::newRow("delay then the real answer")
        << QJsonObject{{"delayMs", 50}} << 0 << int(QNetworkReply::NoError) << 200 << QByteArray("\"code\":0");
}

void TestSandbox::faultReplacesTheAnswer() {
    QFETCH(QJsonObject, fault);
    QFETCH(int, timeoutMs);
    QFETCH(int, error);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    // setFault gives false for a path it refuses.
    QVERIFY(m_sandbox.setFault(QStringLiteral("/api/cfloanmoney/show"), fault));
    const Answer answer =
        fetch("GET", m_sandbox.url("app.vexlo.localhost", "/api/cfloanmoney/show"), {}, {}, timeoutMs);
    QCOMPARE(int(answer.error), error);
    QCOMPARE(answer.status, status);
    // Rows with an empty expected body require the body to be truly empty. The others require only
    // that it contains the expected text.
    if (body.isEmpty())
        QVERIFY(answer.body.isEmpty());
    else
        QVERIFY2(answer.body.contains(body), answer.body.constData());
    // Other paths are untouched.
    QCOMPARE(fetch("POST", m_sandbox.url("www.vexlo.localhost", "/api/lastVersion"), "appType=1").status, 200);
}

void TestSandbox::faultThatNeverAnswersLeavesOthersServed() {
    // A hanging fault keeps the request open with no answer at all.
    QVERIFY(m_sandbox.setFault(QStringLiteral("/api/cfloanmoney/show"), {{"hang", true}}));
    QNetworkRequest hung{QUrl(m_sandbox.url("app.vexlo.localhost", "/api/cfloanmoney/show"))};
    hung.setSslConfiguration(m_ssl);
    // Sent without fetch, so the test is not blocked inside a local event loop waiting for an
    // answer that never comes.
    QNetworkReply* reply = m_nam->get(hung);
    // The request is in the log once the sandbox has received it, even though no answer is sent.
    QTRY_COMPARE(m_sandbox.requestsTo("/api/cfloanmoney/show").size(), 1);
    // While that request hangs, another path on another host is still served.
    QCOMPARE(fetch("POST", m_sandbox.url("www.vexlo.localhost", "/api/lastVersion"), "appType=1").status, 200);
    QVERIFY(!reply->isFinished());
    // Aborting makes the reply finish with OperationCanceledError, and the test owns and deletes
    // it.
    reply->abort();
    QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
    delete reply;
}

void TestSandbox::faultCountsItsTimes() {
    // With "times" 2, the fault applies to the next two requests on this path and then lapses.
    QVERIFY(m_sandbox.setFault(QStringLiteral("/api/cfloanmoney/show"), {{"status", 503}, {"times", 2}}));
    const QString url = m_sandbox.url("app.vexlo.localhost", "/api/cfloanmoney/show");
    // First and second calls: 503. The third call reaches the normal answer, 200.
    QCOMPARE(fetch("GET", url).status, 503);
    QCOMPARE(fetch("GET", url).status, 503);
    QCOMPARE(fetch("GET", url).status, 200);
    // setFault refuses a path without a leading slash.
    QVERIFY(!m_sandbox.setFault(QStringLiteral("no slash"), {{"status", 500}}));
}

void TestSandbox::logRecordsQueryFormAndHeaders() {
    // The query and the form both carry encoded characters. The log keeps the query as sent, but
    // decodes the form: "a+b%26c" becomes "a b&c".
    const Answer answer = fetch("POST", m_sandbox.url("www.vexlo.localhost", "/api/lastVersion?x=1&y=%E7%90%86"),
                                "appType=1&note=a+b%26c", {{"PPU", "ticket-1"}, {"clientType", "1"}});
    QCOMPARE(answer.status, 200);
    const QJsonArray log = m_sandbox.requestLog();
    QCOMPARE(log.size(), 1); // the hooks themselves are never logged
    const QJsonObject entry = log.first().toObject();
    QCOMPARE(entry["method"].toString(), "POST");
    QCOMPARE(entry["host"].toString(), "www.vexlo.localhost");
    QCOMPARE(entry["path"].toString(), "/api/lastVersion");
    QCOMPARE(entry["query"].toString(), "x=1&y=%E7%90%86");
    QCOMPARE(entry["form"].toObject(), (QJsonObject{{"appType", "1"}, {"note", "a b&c"}}));
    QCOMPARE(entry["headers"].toObject()["PPU"].toString(), "ticket-1");
    QCOMPARE(entry["headers"].toObject()["clientType"].toString(), "1");
    // The logged headers are the request's own; no server-side value such as the peer address is
    // mixed in.
    QVERIFY(!entry["headers"].toObject().contains("REMOTE_ADDR"));
}

void TestSandbox::logRecordsMultipartAndStoresThePicture() {
    // The picture is four leading bytes plus 2000 filler bytes, 2004 in all; the logged part size
    // is compared against this.
    const QByteArray picture = QByteArray("\xff\xd8\xff\xe0", 4) + QByteArray(2000, 'x');
    auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart text;
    text.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"source\""));
    text.setBody("vexlo-ios");
    QHttpPart file;
    file.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"pic\"; filename=\"pic.jpg\""));
    file.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("multipart/form-data"));
    file.setBody(picture);
    multipart->append(text);
    multipart->append(file);
    // The text part's field is reported under "form", and the file part under "files".
    const Answer answer =
        fetch("POST", m_sandbox.url("app.vexlo.localhost", "/api/feedback/uploadpic"), {}, {}, 0, multipart);
    // The multipart object has no parent, so the test deletes it once fetch has returned.
    delete multipart;
    QCOMPARE(answer.json()["code"].toInt(-1), 0);
    const QString stored = answer.json()["data"].toString();
    // The upload answers with a URL under the web host where the picture can be fetched back.
    QVERIFY2(stored.startsWith(m_sandbox.url("www.vexlo.localhost", "/")), qPrintable(stored));

    const QJsonObject entry = m_sandbox.requestsTo("/api/feedback/uploadpic").first().toObject();
    QCOMPARE(entry["form"].toObject(), (QJsonObject{{"source", "vexlo-ios"}}));
    const QJsonObject part = entry["files"].toArray().first().toObject();
    QCOMPARE(part["name"].toString(), "pic");
    QCOMPARE(part["filename"].toString(), "pic.jpg");
    QCOMPARE(part["size"].toInt(), picture.size());

    // Fetching the stored URL returns the exact bytes, typed as a JPEG.
    const Answer back = fetch("GET", stored);
    QCOMPARE(back.body, picture);
    QCOMPARE(back.contentType, QByteArray("image/jpeg"));

    // The same text part alone, with no file part, must be refused with a non-zero code and a
    // message.
    auto* empty = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    empty->append(text);
    const Answer refused =
        fetch("POST", m_sandbox.url("app.vexlo.localhost", "/api/feedback/uploadpic"), {}, {}, 0, empty);
    delete empty;
    QVERIFY(refused.json()["code"].toInt(0) != 0);
    QVERIFY(!refused.json()["msg"].toString().isEmpty());
}

void TestSandbox::untrustedPortFailsVerification() {
    // The untrusted port's certificate is not issued by the CA in `m_ssl`. Either of the two
    // "unknown issuer" errors is accepted.
    const RawAnswer raw = rawGet(QStringLiteral("127.0.0.1"), m_sandbox.untrustedPort(), "www.vexlo.localhost", "/");
    QVERIFY(!raw.encrypted);
    QVERIFY(raw.sslErrors.contains(QSslError::UnableToGetLocalIssuerCertificate) ||
            raw.sslErrors.contains(QSslError::CertificateUntrusted));
    // The same failure must reach the network manager as a handshake error.
    const Answer answer =
        fetch("GET", QStringLiteral("https://www.vexlo.localhost:%1/").arg(m_sandbox.untrustedPort()));
    QCOMPARE(answer.error, QNetworkReply::SslHandshakeFailedError);
}

void TestSandbox::homeDataHasEveryField() {
    const Answer answer = fetch("GET", m_sandbox.url("app.vexlo.localhost", "/api/cfloanmoney/show"));
    QCOMPARE(answer.json()["code"].toInt(-1), 0);
    const QJsonObject data = answer.json()["data"].toObject();
    // Gives the first key that is missing or null, or an empty string when all are present. On
    // failure, QCOMPARE therefore shows the name of the key.
    auto hasAll = [](const QJsonObject& o, const QStringList& keys) {
        for (const QString& k : keys) {
            if (!o.contains(k) || o[k].isNull())
                return k;
        }
        return QString();
    };
    QCOMPARE(hasAll(data, {"banners", "cfCreditorCount", "cfCreditorAccessUrl", "cfloanmoneyCount",
                           "cfloanmoneyAccessUrl", "newbieProduct", "newsList", "productList", "piaojuLoanMoney"}),
             QString());
    const QStringList productKeys{"accessUrl",
                                  "createTime",
                                  "createUser",
                                  "dueTime",
                                  "incrementAmount",
                                  "interestWay",
                                  "interestWayShow",
                                  "investLimit",
                                  "maxInvestAmount",
                                  "maxSaleAmount",
                                  "minInvestAmount",
                                  "onSale",
                                  "orderCount",
                                  "pkRegularInvestProduct",
                                  "productCode",
                                  "productName",
                                  "reinvestAmountThreshold",
                                  "reinvestTimeThreshold",
                                  "remainingInvestmentAmount",
                                  "remainingInvestmentRate",
                                  "repaymentType",
                                  "saleTime",
                                  "state",
                                  "unitInterest",
                                  "updateTime",
                                  "updateUser",
                                  "valid",
                                  "yearRate",
                                  "yearRateShow"};
    // Guards the key list itself: a key dropped from the list would otherwise weaken the check
    // unnoticed.
    QCOMPARE(productKeys.size(), 29);
    QCOMPARE(hasAll(data["newbieProduct"].toObject(), productKeys), QString());
    const QJsonArray products = data["productList"].toArray();
    QVERIFY(products.size() >= 3);
    bool soldOut = false, nearlySoldOut = false, plenty = false;
    for (const QJsonValue& p : products) {
        QCOMPARE(hasAll(p.toObject(), productKeys), QString());
        // The remaining share is served as a string. For example, "0" counts as sold out, "0.2" as
        // nearly sold out and "0.8" as plenty. A value of 0.4 counts as none of the three.
        const double share = p.toObject()["remainingInvestmentRate"].toString().toDouble();
        soldOut |= share <= 0;
        nearlySoldOut |= share > 0 && share <= 0.3;
        plenty |= share > 0.5;
    }
    // The data must cover all three states, so each look of a product card can be shown.
    QVERIFY(soldOut && nearlySoldOut && plenty);

    const QJsonObject piaoju = data["piaojuLoanMoney"].toObject();
    QCOMPARE(hasAll(piaoju, {"consumer_level",
                             "desc",
                             "due_time",
                             "investCount",
                             "lastTime",
                             "listUrl",
                             "loan_channel_name",
                             "loan_money",
                             "loan_money_code",
                             "loan_money_name",
                             "loan_money_zheng",
                             "loan_rate",
                             "maxPayMoney",
                             "re_pay_type",
                             "remainState",
                             "remain_money",
                             "ret_peroid",
                             "state",
                             "tagList",
                             "url",
                             "unit"}),
             QString());
    QVERIFY(piaoju["tagList"].toArray().size() >= 2);
    QCOMPARE(hasAll(piaoju["tagList"].toArray().first().toObject(), {"img", "text"}), QString());

    // Banners must include at least one full https URL and one path relative to the web host.
    const QJsonArray banners = data["banners"].toArray();
    bool fullImage = false, pathImage = false;
    for (const QJsonValue& b : banners) {
        QCOMPARE(hasAll(b.toObject(), {"createTime", "createTimeShow", "createUser", "imageSrc", "pageUrl", "pkBanner",
                                       "pkBannerShow", "state", "text", "type", "updateTime", "updateTimeShow",
                                       "updateUser", "valid"}),
                 QString());
        const QString src = b.toObject()["imageSrc"].toString();
        fullImage |= src.startsWith("https://");
        pathImage |= src.startsWith("/");
        // Every banner picture is there, under the web base when it is a path.
        const Answer image = fetch("GET", src.startsWith("/") ? m_sandbox.url("www.vexlo.localhost", src) : src);
        QCOMPARE(image.contentType, QByteArray("image/png"));
        QVERIFY(image.body.startsWith("\x89PNG"));
    }
    QVERIFY(fullImage && pathImage);

    const QJsonArray news = data["newsList"].toArray();
    QVERIFY(news.size() >= 2);
    for (const QJsonValue& n : news) {
        QCOMPARE(hasAll(n.toObject(), {"createTime", "createTimeShow", "createUser", "fkNewsTypeCode", "newsContent",
                                       "newsSeat", "newsStatus", "newsTitle", "pkCfNews", "pkCfNewsShow", "remark",
                                       "updateTime", "updateTimeShow", "updateUser", "valide"}),
                 QString());
    }

    // Tests can serve other home data.
    QVERIFY(m_sandbox.setHomeData({{"productList", QJsonArray()}, {"cfloanmoneyCount", "@WEB@/x"}}));
    // The "@WEB@" prefix in the replaced data is served as the web host's base URL. So "@WEB@/x"
    // reads back as the web URL of "/x".
    const QJsonObject replaced = fetch("GET", m_sandbox.url("app.vexlo.localhost", "/api/cfloanmoney/show")).json();
    QCOMPARE(
        replaced["data"].toObject(),
        (QJsonObject{{"productList", QJsonArray()}, {"cfloanmoneyCount", m_sandbox.url("www.vexlo.localhost", "/x")}}));
}

void TestSandbox::ticketPassesTheLoginCheck() {
    // makeTicket returns the new ticket, and an empty string for a phone that already has one. The
    // second call, with a different password, shows this.
    const QString ppu = m_sandbox.makeTicket(QStringLiteral("13800138000"), QStringLiteral("secret1"));
    QVERIFY(!ppu.isEmpty());
    QCOMPARE(m_sandbox.makeTicket(QStringLiteral("13800138000"), QStringLiteral("another")), QString());
    const QString url = m_sandbox.url("app.vexlo.localhost", "/api/login/checkLogin");
    QCOMPARE(fetch("POST", url, {}, {{"PPU", ppu.toUtf8()}}).json()["code"].toInt(-1), 0);
    // Both an empty PPU and an unknown one must be refused with a non-zero code and a message.
    for (const QByteArray& wrong : {QByteArray(), QByteArray("forged")}) {
        const QJsonObject refused = fetch("POST", url, {}, {{"PPU", wrong}}).json();
        QVERIFY(refused["code"].toInt(0) != 0);
        QVERIFY(!refused["msg"].toString().isEmpty());
    }
}

void TestSandbox::versionRecordIsServedAndReplaced() {
    const QString url = m_sandbox.url("www.vexlo.localhost", "/api/lastVersion");
    // The default record is version 1.0.0 for app type 1, with its download link on the web host.
    const QJsonObject first = fetch("POST", url, "appType=1").json();
    QCOMPARE(first["code"].toInt(-1), 0);
    const QJsonObject record = first["data"].toObject();
    QCOMPARE(record["appVersionCode"].toString(), "1.0.0");
    QCOMPARE(record["minAppVersionCode"].toString(), "1.0.0");
    QCOMPARE(record["appType"].toInt(), 1);
    QVERIFY(record["downloadUrl"].toString().startsWith(m_sandbox.url("www.vexlo.localhost", "/")));
    for (const char* key : {"createTime", "createUser", "gradeUrl", "pkAppVersion", "updateTime", "updateUser"})
        QVERIFY2(record.contains(key), key);

    const QJsonObject newer{{"appType", 1}, {"appVersionCode", "1.3.0"}, {"minAppVersionCode", "1.1.0"}};
    // After setVersion, the answer's data equals the given record exactly, with none of the
    // default fields merged in.
    QVERIFY(m_sandbox.setVersion(newer));
    QCOMPARE(fetch("POST", url, "appType=1").json()["data"].toObject(), newer);
}

void TestSandbox::feedbackNeedsItsContent() {
    QUrlQuery query;
    // The feedback travels as JSON in the "req" query parameter, not in the body.
    query.addQueryItem("req", QString::fromUtf8(R"({"feedContent":"页面打不开","picUrl1":"x"})"));
    const QString url = m_sandbox.url("app.vexlo.localhost", "/api/feedback/add");
    const QJsonObject accepted =
        fetch("POST", url + "?" + query.toString(QUrl::FullyEncoded), {}, {{"brand", "iPhone 6"}}).json();
    QCOMPARE(accepted["code"].toInt(-1), 0);
    QVERIFY(!accepted["msg"].toString().isEmpty());
    const QJsonObject logged = m_sandbox.requestsTo("/api/feedback/add").first().toObject();
    QVERIFY(logged["query"].toString().startsWith("req="));

    // "%7B%7D" is an empty JSON object; without "feedContent" the sandbox refuses it.
    const QJsonObject refused = fetch("POST", url + "?req=%7B%7D").json();
    QVERIFY(refused["code"].toInt(0) != 0);
}

void TestSandbox::decryptsWhatTheClientEncrypts() {
    // The phone number is encrypted with the client's scheme, giving the 172-character text.
    const QString cipher = encryptLikeTheClient("13912345678");
    QCOMPARE(cipher.size(), 172);
    bool ok = false;
    QCOMPARE(m_sandbox.decrypt(cipher, &ok), QStringLiteral("13912345678"));
    QVERIFY(ok);
    // An empty plain text also round-trips: the result is empty, and `ok` is still true.
    QCOMPARE(m_sandbox.decrypt(encryptLikeTheClient(""), &ok), QString());
    QVERIFY(ok);
    // A block without the trailing 1, or that is not base64url, is no cipher text.
    for (const QString& bad : {cipher.left(170) + "AA", QStringLiteral("not base64!"), QString()}) {
        m_sandbox.decrypt(bad, &ok);
        QVERIFY(!ok);
    }
}

void TestSandbox::accountServiceRegistersAndLogsIn() {
    const QByteArray phone = "13700001111";
    // Builds a form body that always starts with "source". Each '+' in a value is written as "%2B"
    // before the query is encoded.
    auto form = [](const QList<QPair<QString, QString>>& fields) {
        QUrlQuery query;
        query.addQueryItem("source", "vexlo-ios");
        for (const auto& [name, value] : fields)
            query.addQueryItem(name, QString(value).replace('+', "%2B"));
        return query.toString(QUrl::FullyEncoded).toUtf8();
    };
    // Posts a form to the passport host and returns its JSON.
    auto passport = [&](const char* path, const QByteArray& body) {
        return fetch("POST", m_sandbox.url("passport.vexlo.localhost", path), body).json();
    };
    const QString mobile = encryptLikeTheClient(phone);

    // Registration: SMS code, then the account with an encrypted phone number and password.
    QJsonObject reply =
        passport("/mobile/getcode", form({{"mobile", mobile}, {"codetype", "1"}, {"rsakeyversion", "1"}}));
    QCOMPARE(reply["code"].toInt(-1), 0);
    const QString token = reply["data"].toObject()["tokencode"].toString();
    // The sandbox exposes the code it would have texted. It is always six characters.
    const QString code = m_sandbox.lastSmsCode(phone);
    QCOMPARE(code.size(), 6);
    // A wrong SMS code is refused, with code 5, before the right one is tried.
    QCOMPARE(passport("/mobile/doreg", form({{"mobile", mobile},
                                             {"mobilecode", "000000"},
                                             {"tokencode", token},
                                             {"password", encryptLikeTheClient("pass123")},
                                             {"rsakeyversion", "1"}}))["code"]
                 .toInt(-1),
             5);
    reply = passport("/mobile/doreg", form({{"mobile", mobile},
                                            {"mobilecode", code},
                                            {"tokencode", token},
                                            {"password", encryptLikeTheClient("pass123")},
                                            {"rsakeyversion", "1"}}));
    QCOMPARE(reply["code"].toInt(-1), 0);
    QVERIFY(!reply["data"].toObject()["ppu"].toString().isEmpty());
    // Asking for a registration code again for the now registered phone gives code 3.
    QCOMPARE(passport("/mobile/getcode", form({{"mobile", mobile}, {"codetype", "1"}, {"rsakeyversion", "1"}}))["code"]
                 .toInt(-1),
             3);

    // Password login: wrong passwords lead to a picture code, which lets the right password in.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(
            passport("/login/dologin", form({{"username", phone}, {"password", encryptLikeTheClient("nope")}}))["code"]
                .toInt(-1),
            2);
    }
    // After those three failures, even the right password answers 785, together with a key for a
    // picture code.
    reply = passport("/login/dologin", form({{"username", phone}, {"password", encryptLikeTheClient("pass123")}}));
    QCOMPARE(reply["code"].toInt(-1), 785);
    const QString vcodekey = reply["data"].toObject()["vcodekey"].toString();
    QUrlQuery pictureQuery{{"source", "vexlo-ios"}, {"vcodekey", vcodekey}};
    const Answer picture = fetch("GET", m_sandbox.url("passport.vexlo.localhost", "/validcode/get?") +
                                            pictureQuery.toString(QUrl::FullyEncoded));
    QVERIFY(picture.body.startsWith("\x89PNG"));
    // Login succeeds only with the right password plus the picture code that the sandbox gives for
    // that key.
    reply = passport("/login/dologin", form({{"username", phone},
                                             {"password", encryptLikeTheClient("pass123")},
                                             {"codetype", "0"},
                                             {"validcode", m_sandbox.pictureCode(vcodekey)},
                                             {"vcodekey", vcodekey}}));
    QCOMPARE(reply["code"].toInt(-1), 0);
    const QString ppu = reply["data"].toObject()["ppu"].toString();

    // The ticket check answers a fresh ticket; an unknown one is refused.
    const QString check = m_sandbox.url("passport.vexlo.localhost", "/ppu/validate");
    // The ticket check needs "source" in the form and the ticket in the PPU header.
    reply = fetch("POST", check, form({}), {{"PPU", ppu.toUtf8()}}).json();
    QCOMPARE(reply["code"].toInt(-1), 0);
    QVERIFY(!reply["data"].toObject()["ppu"].toString().isEmpty());
    QCOMPARE(fetch("POST", check, form({}), {{"PPU", "forged"}}).json()["code"].toInt(-1), 514);
    // Requests without "source" are refused.
    QCOMPARE(fetch("POST", check, {}, {{"PPU", ppu.toUtf8()}}).json()["code"].toInt(-1), 1);
}

// Returns the code of one password login, or -1 when the answer carries none.
int TestSandbox::passwordLogin(const SandboxProcess& sandbox, const QString& phone, const QString& password) {
    QUrlQuery form;
    form.addQueryItem("source", "vexlo-ios");
    form.addQueryItem("username", phone);
    // The password is encrypted with the client's scheme before it is sent.
    form.addQueryItem("password", encryptLikeTheClient(password.toUtf8()).replace('+', "%2B"));
    return fetch("POST", sandbox.url("passport.vexlo.localhost", "/login/dologin"),
                 form.toString(QUrl::FullyEncoded).toUtf8())
        .json()["code"]
        .toInt(-1);
}

void TestSandbox::demoAccountOnlyWhereAskedFor() {
    // A test run in memory knows no demo account, and its banner names none.
    QVERIFY(m_sandbox.demoPhone().isEmpty());
    // output() is a list of lines, so this matches the "listening" line for the port exactly.
    QVERIFY(m_sandbox.output().contains(QStringLiteral("listening %1").arg(m_sandbox.port())));
    QVERIFY(!m_sandbox.output().join('\n').contains(QLatin1String("demo account")));
    // In memory, the phone that the demo seed uses is unknown, and login answers 2.
    QCOMPARE(passwordLogin(m_sandbox, QStringLiteral("13800138000"), QStringLiteral("vexlo123")), 2);

    // Asked for, the account of the banner signs in with the banner's password.
    SandboxProcess demo;
    // A second, separate sandbox is started with the demo seed. Its CA is added to `m_ssl` so that
    // fetch trusts its certificate.
    QVERIFY(demo.start(SandboxProcess::Seed::DemoUser));
    m_ssl.addCaCertificates(QSslCertificate::fromPath(demo.caFile(), QSsl::Pem));
    QCOMPARE(demo.demoPhone(), QStringLiteral("13800138000"));
    QVERIFY(demo.demoPassword().size() >= 6);
    // The demo password works, and any other password answers 2.
    QCOMPARE(passwordLogin(demo, demo.demoPhone(), demo.demoPassword()), 0);
    QCOMPARE(passwordLogin(demo, demo.demoPhone(), demo.demoPassword() + "x"), 2);
}

void TestSandbox::smsCodesShowOnOutputAndPage() {
    const QByteArray phone = "13700002222";
    QUrlQuery form;
    form.addQueryItem("source", "vexlo-ios");
    form.addQueryItem("mobile", encryptLikeTheClient(phone).replace('+', "%2B"));
    form.addQueryItem("codetype", "1");
    form.addQueryItem("rsakeyversion", "1");
    const Answer sent = fetch("POST", m_sandbox.url("passport.vexlo.localhost", "/mobile/getcode"),
                              form.toString(QUrl::FullyEncoded).toUtf8());
    QCOMPARE(sent.json()["code"].toInt(-1), 0);
    // The phone is passed in plain, although it was sent encrypted.
    const QString code = m_sandbox.lastSmsCode(QString::fromLatin1(phone));
    QCOMPARE(code.size(), 6);

    // On standard output, where scripts/run shows it...
    const QString line = QStringLiteral("SMS code for %1 (registration): %2").arg(QString::fromLatin1(phone), code);
    // The process output is read as it arrives, so the line is waited for rather than checked
    // once.
    QTRY_VERIFY(m_sandbox.output().contains(line));
    // ...and on a page a browser shows, newest first.
    const Answer page = fetch("GET", m_sandbox.url("www.vexlo.localhost", "/_sandbox/sms"));
    QCOMPARE(page.status, 200);
    QVERIFY(page.contentType.startsWith("text/html"));
    const QString html = QString::fromUtf8(page.body);
    QVERIFY(html.contains(QString::fromLatin1(phone)));
    QVERIFY(html.contains(QStringLiteral("<td class=\"code\">%1</td>").arg(code)));
}

// Each row gives a query, the answer paths in list order, and the summary line. In "two words,
// both needed", the extra spaces are ignored and only questions containing both words match.
void TestSandbox::helpSearchFindsQuestionsByWord_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("found"); // the answers' paths, in the list's order
    QTest::addColumn<QString>("summary");
    QTest::newRow("the centre's own word") << "利率" << QStringList{"/help/faq/purchase/"} << "有关的问题：1 个";
    QTest::newRow("gesture") << "手势" << QStringList{"/help/faq/gesture/"} << "有关的问题：1 个";
    QTest::newRow("two words, both needed")
        << " 短信  验证码 " << QStringList{"/help/faq/login/", "/help/faq/sms/"} << "有关的问题：2 个";
    QTest::newRow("nothing matches") << "股票" << QStringList() << "没有找到与“股票”有关的问题";
    QTest::newRow("markup is text") << "<b>" << QStringList() << "没有找到与“&lt;b&gt;”有关的问题";
    QTest::newRow("empty") << "" << QStringList() << "请输入要搜索的词";
}

void TestSandbox::helpSearchFindsQuestionsByWord() {
    QFETCH(QString, query);
    QFETCH(QStringList, found);
    QFETCH(QString, summary);
    // The query is sent percent-encoded as the form field "q".
    const QByteArray form = "q=" + QUrl::toPercentEncoding(query);
    const Answer answer = fetch("POST", m_sandbox.url("www.vexlo.localhost", "/help/search/"), form);
    QCOMPARE(answer.status, 200);
    const QString page = QString::fromUtf8(answer.body);
    QVERIFY2(page.contains(summary), qPrintable(page));
    static const QRegularExpression link(QStringLiteral("href=\"(/help/faq/[a-z]+/)\""));
    QStringList links;
    // Only links before the first "</ul>" count as results. When the page has no list, indexOf
    // gives -1, qMax turns it into 0, and no link is collected.
    const qsizetype listEnd = page.indexOf(QLatin1String("</ul>"));
    for (const QRegularExpressionMatch& m : link.globalMatch(page.left(qMax<qsizetype>(listEnd, 0))))
        links << m.captured(1);
    QCOMPARE(links, found);
    // Every answer found is a page with a way on and back.
    for (const QString& path : std::as_const(links)) {
        const Answer question = fetch("GET", m_sandbox.url("www.vexlo.localhost", path));
        QCOMPARE(question.status, 200);
        QVERIFY(question.body.contains("href=\"/help/faq/\""));
    }
}

void TestSandbox::rechargeSaysNoMoneyIsTaken() {
    const QString url = m_sandbox.url("www.vexlo.localhost", "/cfconsumeraccount/recharge");
    // The recharge page offers the "确认充值" button.
    const Answer form = fetch("GET", url);
    QVERIFY(form.body.contains("确认充值"));
    // Submitting an amount answers with the no-charge notice and a link back to the form. The
    // confirm button is gone from the answer.
    const Answer answer = fetch("POST", url, "amount=100");
    QCOMPARE(answer.status, 200);
    QVERIFY2(answer.body.contains("沙盒不收取款项"), answer.body.constData());
    QVERIFY(answer.body.contains("href=\"/cfconsumeraccount/recharge\""));
    QVERIFY(!answer.body.contains("确认充值"));
}

VEXLO_TEST_CORE_MAIN(TestSandbox)
#include "tst_sandbox.moc"
