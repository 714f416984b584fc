// Every link the app can meet answers: from the home reply, the version record, the web home, the
// tab roots, the settings page, the security screen's pages and the asset page (signed out and in),
// every own link and form target is followed three steps deep. Each answers 200 with HTML; every
// "hvtillwick:" address is an action the bridge runs (its own list, not a copy); nothing leads off
// the service's https hosts.
#include "support/SandboxProcess.h"
#include "support/TestSupport.h"
#include "web/BridgeUrlParser.h"
#include "web/JSInteractionClass.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSet>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTest>

#include <memory>

using vexlo::test::SandboxProcess;

namespace {

// Start pages are at depth 0, and links are queued only from pages below depth 3. Pages up to
// three steps from a start page are therefore fetched.
constexpr int kDepth = 3;
// Used as the transfer timeout of each request.
constexpr int kTimeoutMs = 20000;
// The scheme of bridge actions, compared case-insensitively.
const QString kBridgePrefix = QStringLiteral("hvtillwick:");
const QString kWebHost = QStringLiteral("www.vexlo.localhost");

// The result of one request. The status stays 0 when no HTTP status came back, and the error stays
// empty when the reply finished without one.
struct Fetched {
    int status = 0;
    QByteArray contentType;
    QString body;
    QString error;
};

// An address and how to fetch it. Anchors always use GET.
struct Link {
    QString address;
    QByteArray method = "GET";
};

// &amp; is replaced last, so "&amp;lt;" becomes "&lt;" and not "<".
QString unescapeHtml(QString text) {
    return text.replace(QLatin1String("&quot;"), QLatin1String("\""))
        .replace(QLatin1String("&#39;"), QLatin1String("'"))
        .replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&amp;"), QLatin1String("&"));
}

// Anchors' href and forms' action (with their method), as a browser reads them.
QList<Link> linksOf(const QString& html) {
    // Only double-quoted href and action values are read.
    static const QRegularExpression anchor(QStringLiteral("<a\\b[^>]*\\bhref=\"([^\"]*)\""),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression form(QStringLiteral("<form\\b([^>]*)>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression action(QStringLiteral("\\baction=\"([^\"]*)\""),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression method(QStringLiteral("\\bmethod=\"([^\"]*)\""),
                                           QRegularExpression::CaseInsensitiveOption);
    QList<Link> links;
    for (auto it = anchor.globalMatch(html); it.hasNext();)
        links << Link{unescapeHtml(it.next().captured(1))};
    for (auto it = form.globalMatch(html); it.hasNext();) {
        const QString attributes = it.next().captured(1);
        const QString target = action.match(attributes).captured(1);
        // A missing or unknown method counts as GET; only POST, in any case, gives POST.
        const QString how = method.match(attributes).captured(1).toUpper();
        links << Link{unescapeHtml(target), how == QLatin1String("POST") ? QByteArray("POST") : QByteArray("GET")};
    }
    return links;
}

} // namespace

// Crawls the sandbox's pages from the app's start addresses, checking each page's status and type,
// its bridge actions and where its links go.
class WebSiteCrawlTest : public QObject {
    Q_OBJECT
    SandboxProcess m_sandbox;
    // Created in initTestCase, after the sandbox has started.
    std::unique_ptr<QNetworkAccessManager> m_nam;
    // Trusts the sandbox's CA and verifies the peer, so a certificate problem turns into a fetch
    // error.
    QSslConfiguration m_ssl;
    // Sent as the PPU cookie in the signed-in row.
    QString m_ticket;

    // Fetches one address synchronously. Redirects are not followed, so a 3xx comes back as is and
    // is counted as a problem.
    Fetched fetch(const QUrl& url, const QByteArray& method, bool signedIn) {
        QNetworkRequest request(url);
        request.setSslConfiguration(m_ssl);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setTransferTimeout(kTimeoutMs);
        // The web container sends the ticket to the service's own hosts as the "PPU" cookie.
        if (signedIn)
            request.setRawHeader("Cookie", "PPU=" + m_ticket.toUtf8());
        // The body stays empty, so a form is posted with no fields.
        QByteArray body;
        if (method == "POST")
            request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
        QNetworkReply* reply = m_nam->sendCustomRequest(request, method, body);
        QEventLoop loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The loop runs only if the reply has not already finished, so a finished signal that was
        // missed cannot hang it.
        if (!reply->isFinished())
            loop.exec();
        Fetched fetched{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                        reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(),
                        QString::fromUtf8(reply->readAll()),
                        reply->error() == QNetworkReply::NoError ? QString() : reply->errorString()};
        // The reply is deleted once control returns to the event loop, after its data has been
        // copied.
        reply->deleteLater();
        return fetched;
    }

    // Reads an API reply, signed out, and returns its "data" object. A reply that is not JSON
    // gives an empty object.
    QJsonObject apiData(const QString& host, const QString& path) {
        const Fetched reply = fetch(QUrl(m_sandbox.url(host, path)), "GET", false);
        return QJsonDocument::fromJson(reply.body.toUtf8()).object().value(QStringLiteral("data")).toObject();
    }

    QString site(const QString& path) const { return m_sandbox.url(kWebHost, path); }

    // As the home screen opens them: full addresses as they are, site paths after the web base.
    QString asOpened(const QJsonValue& value) const {
        const QString text = value.toString();
        return text.startsWith(QLatin1String("https://")) || text.startsWith(QLatin1String("http://")) ? text
                                                                                                       : site(text);
    }

    // A page counts as the service's own only over https, on the sandbox port, and on one of its
    // three hosts. An http link to the web host fails this check.
    bool ownPage(const QUrl& url) const {
        return url.scheme() == QLatin1String("https") && url.port() == m_sandbox.port() &&
               (url.host() == kWebHost || url.host() == QLatin1String("app.vexlo.localhost") ||
                url.host() == QLatin1String("passport.vexlo.localhost"));
    }

    // The addresses the app opens without a page before them.
    QStringList startPages() {
        QStringList pages;
        const QJsonObject home =
            apiData(QStringLiteral("app.vexlo.localhost"), QStringLiteral("/api/cfloanmoney/show"));
        for (const QJsonValue& banner : home.value("banners").toArray())
            pages << asOpened(banner.toObject().value("pageUrl"));
        pages << asOpened(home.value("newbieProduct").toObject().value("accessUrl"));
        for (const QJsonValue& product : home.value("productList").toArray())
            pages << asOpened(product.toObject().value("accessUrl"));
        const QJsonObject loan = home.value("piaojuLoanMoney").toObject();
        pages << asOpened(loan.value("url")) << asOpened(loan.value("listUrl"))
              << asOpened(home.value("cfloanmoneyAccessUrl")) << asOpened(home.value("cfCreditorAccessUrl"));
        const QJsonObject version = apiData(kWebHost, QStringLiteral("/api/lastVersion?appType=1"));
        pages << asOpened(version.value("downloadUrl")) << asOpened(version.value("gradeUrl"));
        // The web home and the site's root; the help and account tab roots; the account tab's settings;
        // the security screen's two password rows; the home screen's two plan buttons.
        for (const char* path :
             {"/webhome", "/", "/help/help-center?nativepage=1", "/cfconsumeraccount/showzichan?nativepage=1",
              "/personalsafe", "/modifypwd", "/cfpassword/tomodify", "/help/activ150507", "/help/security-mode"})
            pages << site(QLatin1String(path));
        return pages;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_sandbox.start());
        // A ticket for a sandbox user, needed by the signed-in row.
        m_ticket = m_sandbox.makeTicket(QStringLiteral("13911112222"), QStringLiteral("abc12345"));
        QVERIFY(!m_ticket.isEmpty());
        m_nam = std::make_unique<QNetworkAccessManager>();
        m_ssl = QSslConfiguration::defaultConfiguration();
        m_ssl.addCaCertificates(QSslCertificate::fromPath(m_sandbox.caFile(), QSsl::Pem));
        m_ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    }

    void everyLinkAnswers_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("signed out") << false;
        QTest::newRow("signed in") << true;
    }

    // Walks breadth-first from the start pages. It collects a problem for any page that does not
    // answer 200 with HTML, any bridge action the bridge does not handle, and any link that leaves
    // the service's hosts.
    void everyLinkAnswers() {
        QFETCH(bool, signedIn);
        const QStringList handled = vexlo::JSInteractionClass::handledActions();
        QVERIFY(!handled.isEmpty());

        QStringList problems;
        QSet<QString> seen, actions;
        // A first-in, first-out queue of links with their depth, so nearer pages are fetched
        // first.
        QList<QPair<Link, int>> queue;
        for (const QString& page : startPages())
            queue.append({Link{page}, 0});
        int pages = 0;
        while (!queue.isEmpty()) {
            const auto [link, depth] = queue.takeFirst();
            const QUrl url(link.address);
            // The key joins the method and the address, so GET and POST to the same address are
            // each fetched once.
            if (seen.contains(link.method + ' ' + url.toString()))
                continue;
            seen.insert(link.method + ' ' + url.toString());
            const Fetched page = fetch(url, link.method, signedIn);
            ++pages;
            if (page.status != 200 || !page.contentType.startsWith("text/html")) {
                problems << QStringLiteral("%1 %2: %3 %4 %5")
                                .arg(QString::fromLatin1(link.method), url.toString())
                                .arg(page.status)
                                .arg(QString::fromLatin1(page.contentType), page.error);
                continue;
            }
            for (const Link& found : linksOf(page.body)) {
                const QString address = found.address.trimmed();
                // Empty links and links within the same page are not followed.
                if (address.isEmpty() || address.startsWith(QLatin1Char('#')))
                    continue;
                if (address.startsWith(kBridgePrefix, Qt::CaseInsensitive)) {
                    QString message = address.mid(kBridgePrefix.size());
                    while (message.startsWith(QLatin1Char('/')))
                        message.remove(0, 1);
                    const QString action =
                        vexlo::BridgeUrlParser::parse(message).value(vexlo::BridgeUrlParser::actionKey());
                    actions.insert(action);
                    if (!handled.contains(action, Qt::CaseInsensitive))
                        problems << QStringLiteral("%1: the bridge has no action \"%2\"").arg(url.toString(), action);
                    continue;
                }
                // Relative links are resolved against the page they were found on.
                const QUrl target = url.resolved(QUrl(address));
                if (!ownPage(target)) {
                    problems << QStringLiteral("%1: leads off the service to %2").arg(url.toString(), address);
                    continue;
                }
                // The depth limit only stops queueing; links on the deepest pages are still
                // checked for bridge actions and for leaving the service.
                if (depth < kDepth)
                    queue.append({Link{target.toString(), found.method}, depth + 1});
            }
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        // The walk reached the pages that matter: the asset page's own actions, the products' buttons.
        const QStringList expected = signedIn ? QStringList{"jump/pwdManage", "jump/about",     "jump/feedback",
                                                            "logout",         "modifypassword", "ShareTo"}
                                              : QStringList{"login", "register", "jump/about", "modifypassword"};
        for (const QString& action : expected)
            QVERIFY2(actions.contains(action), qPrintable(action));
        // Guards against a walk that stopped early.
        QVERIFY2(pages >= 20, qPrintable(QString::number(pages)));
    }
};

VEXLO_TEST_CORE_MAIN(WebSiteCrawlTest)
#include "tst_web_site_crawl.moc"
