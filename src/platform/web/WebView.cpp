#include "WebView.h"

#include "WebBridgeScheme.h"
#include "WebEngineStart.h"
#include "platform/core/AppConfig.h"
#include "platform/core/NetworkAccess.h"
#include "platform/core/Timer.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QVBoxLayout>
#include <QWebEngineCertificateError>
#include <QWebEngineHistory>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <optional>

Q_LOGGING_CATEGORY(lcWeb, "vexlo.web")

namespace vexlo::platform {
namespace {

// The engine drops the body of a form POST to a custom scheme, and the bridge reads the body as the
// query. Such submissions (by the user or by script) become GET navigations carrying the fields.
const char kBridgeFormScript[] = R"JS((function() {
    var prefix = '%1:';
    function asNavigation(form) {
        var action = String(form.action || '');
        if (action.toLowerCase().indexOf(prefix) !== 0)
            return false;
        if (String(form.method || '').toLowerCase() !== 'post')
            return false;
        var body = new URLSearchParams(new FormData(form)).toString();
        var target = action;
        if (body)
            target += (action.indexOf('?') >= 0 ? '&' : '?') + body;
        window.location.href = target;
        return true;
    }
    document.addEventListener('submit', function(event) {
        if (!event.defaultPrevented && event.target instanceof HTMLFormElement && asNavigation(event.target))
            event.preventDefault();
    }, false);
    var submit = HTMLFormElement.prototype.submit;
    HTMLFormElement.prototype.submit = function() {
        if (!asNavigation(this))
            submit.call(this);
    };
})();)JS";

WebNavigationType navigationType(QWebEnginePage::NavigationType type) {
    switch (type) {
    case QWebEnginePage::NavigationTypeLinkClicked:
        return WebNavigationType::LinkClicked;
    case QWebEnginePage::NavigationTypeFormSubmitted:
        return WebNavigationType::FormSubmitted;
    case QWebEnginePage::NavigationTypeBackForward:
        return WebNavigationType::BackForward;
    case QWebEnginePage::NavigationTypeReload:
        return WebNavigationType::Reload;
    case QWebEnginePage::NavigationTypeTyped:
        return WebNavigationType::Typed;
    case QWebEnginePage::NavigationTypeRedirect:
        return WebNavigationType::Redirect;
    default:
        return WebNavigationType::Other;
    }
}

bool isWebScheme(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// The engine only reports an unknown issuer when it does not know our sandbox CA. Such a chain is
// accepted only when Qt's verifier, which trusts the system CAs plus the configured extra CA, finds
// no fault in it for this host (dates and host name included). Every other error is refused, and
// builds without an extra CA refuse everything.
bool chainTrustedByExtraCa(const QWebEngineCertificateError& error) {
    if (AppConfig::extraCaFile().isEmpty())
        return false;
    if (error.type() != QWebEngineCertificateError::CertificateAuthorityInvalid)
        return false;
    const QList<QSslCertificate> chain = error.certificateChain();
    if (chain.isEmpty())
        return false;
    // The network stack installs the system + extra CA configuration as the default one, which is
    // what QSslCertificate::verify checks against.
    NetworkAccess::manager();
    const QList<QSslError> errors = QSslCertificate::verify(chain, error.url().host());
    return errors.isEmpty();
}

} // namespace

class WebView::Page final : public QWebEnginePage {
public:
    Page(WebView* view) : QWebEnginePage(QWebEngineProfile::defaultProfile(), view), m_view(view) {
        connect(this, &QWebEnginePage::certificateError, this, [](const QWebEngineCertificateError& error) {
            QWebEngineCertificateError e = error;
            if (chainTrustedByExtraCa(e)) {
                e.acceptCertificate();
            } else {
                qCInfo(lcWeb) << "certificate refused:" << e.type() << e.url().host();
                e.rejectCertificate();
            }
        });
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    WebView* m_view;
};

namespace {

// A main-frame navigation and the redirects that answer it.
struct NavigationChain {
    bool byApplication = false;
    // What may have started it (nothing for the application's own).
    QList<QUrl> before;
    // Each address of the chain so far.
    QList<QUrl> hops;
    // The application's extra headers and the origin they may reach.
    QList<std::pair<QByteArray, QByteArray>> headers;
    QUrl headersOrigin;
};

bool sameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(443) == b.port(443) &&
           a.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

void addUnique(QList<QUrl>& list, const QUrl& url) {
    if (!list.contains(url))
        list.append(url);
}

} // namespace

struct WebView::Private {
    QWebEngineView* view = nullptr;
    Page* page = nullptr;
    NavigationDecider decider;
    // Main-frame navigations we refused: the engine still reports them as aborted loads.
    QList<QUrl> refused;
    bool horizontalLocked = false;
    Timer* loadTimer = nullptr;
    // The stop we made after a timeout still arrives as an aborted load: already reported.
    bool swallowNextStop = false;
    // Script results may arrive while the page is torn down: only while this lives are they passed on.
    std::shared_ptr<int> alive = std::make_shared<int>(0);

    // What the page on show may be, with its frames; and what has been let load (main frame and
    // frames, after every redirect) since the view last came to rest. A page's navigation may come
    // from any of them: while a load runs, the old document still runs scripts and the new one
    // already may.
    QList<QUrl> document;
    QList<QUrl> loading;
    NavigationChain chain;
    // The application's own requests, so that they are told apart from a page's.
    QUrl requested;
    QList<std::pair<QByteArray, QByteArray>> requestedHeaders;
    std::optional<WebNavigationType> appHistoryNavigation;
    // A redirect we refused in order to follow it without the application's headers, re-issued.
    bool continuing = false;

    QList<QUrl> pageInitiators() const {
        QList<QUrl> list = document;
        for (const QUrl& url : loading)
            addUnique(list, url);
        if (!page->url().isEmpty())
            addUnique(list, page->url());
        return list;
    }
    void settle(bool succeeded) {
        if (succeeded && !loading.isEmpty())
            document.clear();
        for (const QUrl& url : std::as_const(loading))
            addUnique(document, url);
        if (!page->url().isEmpty())
            addUnique(document, page->url());
        loading.clear();
    }
};

bool WebView::Page::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    Private& d = *m_view->d;
    WebNavigation navigation{url, navigationType(type), isMainFrame};
    bool continued = false;
    if (isMainFrame) {
        if (navigation.type == WebNavigationType::Typed && d.continuing) {
            // Our own re-issue of a redirect: still the redirect, not the application's request.
            d.continuing = false;
            continued = true;
            navigation.type = WebNavigationType::Redirect;
        } else if (navigation.type == WebNavigationType::Typed) {
            // Only load() makes these; a page cannot.
            navigation.byApplication = true;
            navigation.requestedUrl = d.requested;
        } else if (d.appHistoryNavigation && *d.appHistoryNavigation == navigation.type) {
            navigation.byApplication = true;
        }
        // Ours is the next one of its kind or none: a page's later history move is the page's.
        d.appHistoryNavigation.reset();
    }
    if (!navigation.byApplication) {
        if (navigation.type == WebNavigationType::Redirect && isMainFrame) {
            navigation.initiators = d.chain.before;
            for (const QUrl& hop : std::as_const(d.chain.hops))
                addUnique(navigation.initiators, hop);
        } else {
            navigation.initiators = d.pageInitiators();
        }
        if (navigation.initiators.isEmpty())
            navigation.initiators.append(QUrl());
    }

    bool accept = false;
    if (url.scheme().compare(WebBridgeScheme::name(), Qt::CaseInsensitive) == 0) {
        // Bridge messages never load; the decider may act on them.
        if (d.decider)
            d.decider(navigation);
        accept = false;
    } else if (!isWebScheme(url)) {
        // Frames may show about:blank/srcdoc documents; nothing else that is not the web loads.
        accept = !isMainFrame && url.scheme() == QLatin1String("about");
    } else {
        accept = d.decider ? d.decider(navigation) : true;
    }

    if (accept && isMainFrame && navigation.type == WebNavigationType::Redirect && !d.chain.headers.isEmpty() &&
        !sameOrigin(url, d.chain.headersOrigin)) {
        // The engine would carry the application's headers (the ticket cookie among them) along to
        // another origin: follow this redirect ourselves, without them.
        d.chain.headers.clear();
        d.chain.hops.append(url);
        addUnique(d.loading, url);
        // The engine reports the load it gives up as aborted: no failure of ours.
        d.refused.append(d.chain.hops);
        QPointer<Page> self(this);
        QMetaObject::invokeMethod(
            this,
            [self, url] {
                if (!self)
                    return;
                self->m_view->d->continuing = true;
                self->load(QWebEngineHttpRequest(url));
            },
            Qt::QueuedConnection);
        emit m_view->navigationDecided(url, isMainFrame, true);
        return false;
    }

    if (isMainFrame) {
        if (accept) {
            if (!continued)
                d.refused.clear();
            if (navigation.type == WebNavigationType::Redirect) {
                d.chain.hops.append(url);
            } else {
                NavigationChain chain;
                chain.byApplication = navigation.byApplication;
                chain.before = navigation.initiators;
                chain.hops = {url};
                if (navigation.type == WebNavigationType::Typed && navigation.byApplication) {
                    chain.headers = d.requestedHeaders;
                    chain.headersOrigin = d.requested;
                    d.requestedHeaders.clear();
                }
                d.chain = chain;
            }
            addUnique(d.loading, url);
        } else {
            d.refused.append(url);
            while (d.refused.size() > 16)
                d.refused.removeFirst();
        }
    } else if (accept && isWebScheme(url)) {
        addUnique(d.loading, url);
    }
    emit m_view->navigationDecided(url, isMainFrame, accept);
    return accept;
}

void WebView::prepareBeforeApplication() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    WebBridgeScheme::registerScheme();
}

WebView::WebView(QWidget* parent) : QWidget(parent), d(std::make_unique<Private>()) {
    WebEngineStart::start();
    WebBridgeScheme::installHandler();
    d->loadTimer = new Timer(this);
    d->view = new QWebEngineView(this);
    d->page = new Page(this);
    d->view->setPage(d->page);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->view);
    setFocusProxy(d->view);

    QWebEngineScript formScript;
    formScript.setName(QStringLiteral("vexlo-bridge-forms"));
    formScript.setSourceCode(QString::fromLatin1(kBridgeFormScript).arg(WebBridgeScheme::name()));
    formScript.setInjectionPoint(QWebEngineScript::DocumentCreation);
    formScript.setWorldId(QWebEngineScript::MainWorld);
    formScript.setRunsOnSubFrames(true);
    d->page->scripts().insert(formScript);

    connect(d->page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        const bool refused = d->refused.contains(info.url());
        switch (info.status()) {
        case QWebEngineLoadingInfo::LoadStartedStatus:
            if (!refused)
                emit loadStarted();
            return;
        case QWebEngineLoadingInfo::LoadSucceededStatus:
            d->loadTimer->stop();
            d->settle(true);
            emit loadFinished();
            return;
        case QWebEngineLoadingInfo::LoadStoppedStatus:
        case QWebEngineLoadingInfo::LoadFailedStatus:
            break;
        }
        if (refused) {
            d->refused.removeOne(info.url());
            return;
        }
        d->settle(false);
        if (d->swallowNextStop) {
            d->swallowNextStop = false;
            return;
        }
        d->loadTimer->stop();
        // An HTTP error status still shows the server's page, as the phone's web view does.
        if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
            emit loadFinished();
            return;
        }
        WebLoadError error;
        error.engineCode = info.status() == QWebEngineLoadingInfo::LoadStoppedStatus ? -3 : info.errorCode();
        error.code = phoneErrorCode(int(info.errorDomain()), error.engineCode);
        error.localizedDescription = info.errorString();
        if (error.localizedDescription.isEmpty())
            error.localizedDescription = QStringLiteral("net error %1").arg(error.engineCode);
        qCInfo(lcWeb) << "load failed:" << error.engineCode << "->" << error.code;
        emit loadFailed(error);
    });
    connect(d->page, &QWebEnginePage::titleChanged, this, &WebView::titleChanged);
    connect(d->page, &QWebEnginePage::scrollPositionChanged, this, [this](const QPointF& position) {
        if (d->horizontalLocked && position.x() > 0)
            d->page->runJavaScript(QStringLiteral("window.scrollTo(0, window.scrollY);"));
    });
}

WebView::~WebView() {
    d->alive.reset();
    d->page->disconnect(this);
    // The page goes before the view that shows it.
    d->view->setPage(nullptr);
    delete d->page;
}

void WebView::setNavigationDecider(NavigationDecider decider) {
    d->decider = std::move(decider);
}

void WebView::load(const QUrl& url, const QList<std::pair<QByteArray, QByteArray>>& headers, qint64 timeoutMs) {
    if (!isWebScheme(url)) {
        qCWarning(lcWeb) << "not loaded, not a web address:" << url.scheme();
        return;
    }
    QWebEngineHttpRequest request(url);
    for (const auto& [name, value] : headers)
        request.setHeader(name, value);
    d->requested = url;
    d->requestedHeaders = headers;
    d->continuing = false;
    d->swallowNextStop = false;
    d->loadTimer->stop();
    if (timeoutMs > 0) {
        d->loadTimer->start(timeoutMs, false, [this] {
            if (!d->page->isLoading())
                return;
            d->swallowNextStop = true;
            d->page->triggerAction(QWebEnginePage::Stop);
            emit loadFailed({kTimedOut, -7, QStringLiteral("The request timed out.")});
        });
    }
    d->page->load(request);
}

void WebView::reload() {
    d->appHistoryNavigation = WebNavigationType::Reload;
    d->page->triggerAction(QWebEnginePage::Reload);
}

void WebView::stopLoading() {
    d->page->triggerAction(QWebEnginePage::Stop);
}

bool WebView::canGoBack() const {
    return d->page->history()->canGoBack();
}

bool WebView::canGoForward() const {
    return d->page->history()->canGoForward();
}

void WebView::goBack() {
    d->appHistoryNavigation = WebNavigationType::BackForward;
    d->page->triggerAction(QWebEnginePage::Back);
}

void WebView::goForward() {
    d->appHistoryNavigation = WebNavigationType::BackForward;
    d->page->triggerAction(QWebEnginePage::Forward);
}

bool WebView::isLoading() const {
    return d->page->isLoading();
}

QUrl WebView::url() const {
    return d->page->url();
}

QString WebView::title() const {
    return d->page->title();
}

void WebView::evaluateJavaScript(const QString& script, std::function<void(const QVariant&)> done) {
    if (!done) {
        d->page->runJavaScript(script);
        return;
    }
    std::weak_ptr<int> alive = d->alive;
    d->page->runJavaScript(script, [alive, done = std::move(done)](const QVariant& result) {
        if (!alive.expired())
            done(result);
    });
}

void WebView::setHorizontalScrollLocked(bool locked) {
    d->horizontalLocked = locked;
}

void WebView::setScrollIndicatorsShown(bool shown) {
    d->page->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, shown);
}

void WebView::setPageBackgroundColor(const QColor& color) {
    d->page->setBackgroundColor(color);
}

int WebView::phoneErrorCode(int engineDomain, int engineCode) {
    switch (engineCode) {
    case -3: // aborted: by another load, by stop, or by leaving
        return kCancelled;
    case -2:
        return -1;
    case -6:
        return -1100;
    case -7:
    case -118:
        return -1001;
    case -8:
        return -1103;
    case -10:
        return -1102;
    case -21:
    case -100:
    case -101:
    case -103:
    case -324:
        return -1005;
    case -102:
    case -104:
    case -108:
    case -109:
        return -1004;
    case -105:
    case -137:
        return -1003;
    case -106:
        return -1009;
    case -107:
    case -113:
        return -1200;
    case -110:
        return -1206;
    case -117:
        return -1205;
    case -201:
        return -1201;
    case -300:
        return -1000;
    case -301:
    case -302:
        return -1002;
    case -310:
        return -1007;
    case -320:
    case -379:
        return -1011;
    case -330:
        return -1016;
    default:
        break;
    }
    switch (QWebEngineLoadingInfo::ErrorDomain(engineDomain)) {
    case QWebEngineLoadingInfo::ConnectionErrorDomain:
        return -1005;
    case QWebEngineLoadingInfo::CertificateErrorDomain:
        return -1202;
    case QWebEngineLoadingInfo::HttpErrorDomain:
        return -1011;
    case QWebEngineLoadingInfo::DnsErrorDomain:
        return -1003;
    default:
        return -1;
    }
}

} // namespace vexlo::platform
