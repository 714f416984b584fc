// The web engine's side of the platform layer, built as a library of its own that the application
// loads with its first web view.
#include "platform/web/NavigationSender.h"
#include "platform/web/WebEngineModule.h"

#include <QColor>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <QWebEngineCertificateError>
#include <QWebEngineCookieStore>
#include <QWebEngineHistory>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <memory>
#include <optional>

Q_LOGGING_CATEGORY(lcWeb, "vexlo.web")

namespace vexlo::platform {
namespace {

QString g_bridgeScheme;

int phoneErrorCode(int engineDomain, int engineCode);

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

} // namespace

class Page;
struct PendingMessage;
struct AwaitingNavigation;

class EngineWebView final : public WebViewBackend {
public:
    EngineWebView(WebViewHost* host, QWidget* parent);
    ~EngineWebView() override;

    QWidget* widget() override { return m_widget; }
    void load(const QUrl& url, const QList<std::pair<QByteArray, QByteArray>>& headers) override;
    void reload() override;
    void stopLoading() override;
    void stopTimedOutLoad() override;
    bool canGoBack() const override;
    bool canGoForward() const override;
    void goBack() override;
    void goForward() override;
    bool isLoading() const override;
    QUrl url() const override;
    quint64 documentSerial() const override;
    QString title() const override;
    void evaluateJavaScript(const QString& script, std::function<void(const QVariant&)> done) override;
    void setHorizontalScrollLocked(bool locked) override;
    void setScrollIndicatorsShown(bool shown) override;
    void setPageBackgroundColor(const QColor& color) override;

    struct Private;
    std::unique_ptr<Private> d;

private:
    QWidget* m_widget = nullptr;
};

namespace {
bool chainTrusted(EngineWebView* view, const QWebEngineCertificateError& error);
} // namespace

class Page final : public QWebEnginePage {
public:
    Page(EngineWebView* view, QObject* parent)
        : QWebEnginePage(QWebEngineProfile::defaultProfile(), parent), m_view(view) {
        connect(this, &QWebEnginePage::certificateError, this, [view](const QWebEngineCertificateError& error) {
            QWebEngineCertificateError e = error;
            if (chainTrusted(view, e)) {
                e.acceptCertificate();
            } else {
                qCInfo(lcWeb) << "certificate refused:" << e.type() << e.url().host();
                e.rejectCertificate();
            }
        });
    }

    // A bridge message that reached the scheme handler: `initiator` is the origin of the document
    // that sent it, as the engine knows it.
    void bridgeMessage(const PendingMessage& message, const QUrl& initiator);
    // The first navigation of a window this page opened (a target=_blank link or form, window.open),
    // with the document that opened it as the engine names it: taken over as this page's own
    // navigation, judged by that document.
    void openedWindowNavigation(const QUrl& url, WebNavigationType type, const QUrl& initiator);
    // The same for a bridge message, let go to the scheme handler, which names its sender.
    void openedWindowMessage(const QUrl& url, WebNavigationType type);
    // A window this page opened has gone (its first address handed over, or none came).
    void openedWindowGone() { --m_openWindows; }
    // The request of a top-frame navigation about to go out: `initiator` is the origin of the
    // document that started it, as the engine knows it. Returns false to refuse it.
    bool mainFrameRequest(const QUrl& url, const QUrl& initiator);
    // A top-frame navigation shown while still waiting for its request: decided now. True when it
    // was refused (the page is on its way back).
    bool committedUndecided(const QUrl& url);
    // Where a refused top-frame request is sent instead: refused in turn before it goes out.
    QUrl refusalAddress();
    bool decideAwaiting(const AwaitingNavigation& awaiting, const QUrl& url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    // The phone's web view has one page: what a page opens in a new window is a navigation of this
    // page, put to the same decision.
    QWebEnginePage* createWindow(WebWindowType type) override;

    // The engine's own dialogs are modal: they would run a loop of their own inside ours and could
    // show above the lock screen. Pages get what a phone's web view without dialogs gives them.
    void javaScriptAlert(const QUrl&, const QString&) override {}
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }
    QStringList chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) override { return {}; }

private:
    EngineWebView* m_view;
    // Windows opened and not yet gone: a page's loop of window.open() cannot grow them without bound.
    int m_openWindows = 0;
    bool m_refusingWindows = false;
};

namespace {

// A main-frame navigation and the redirects that answer it.
struct NavigationChain {
    // Who started it, the top document then, and each address of the chain so far.
    NavigationSender::Chain sender;
    // The history's entry when it started: once another is current, its document is on show and a
    // "redirect" is that document's script or refresh moving on (a new navigation).
    QUrl entryAtStart;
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

// Bridge messages on their way from a page's navigation to the scheme handler, which alone learns
// which document sent them: a page's link and an outside frame's link to the same message look
// alike until then.
struct PendingMessage {
    QUrl url;
    QPointer<Page> page;
    WebNavigationType type = WebNavigationType::Other;
    bool isMainFrame = true;
    // A redirect's chain as it stood when the message was let go.
    std::optional<NavigationSender::Chain> chain;
};

namespace {

QList<PendingMessage> g_pendingMessages;
constexpr qsizetype kMaxPending = 16;
// Windows a page may have open at once, waiting for their first address.
constexpr int kMaxOpenWindows = 16;
// How long a window opened without an address waits for one.
constexpr int kEmptyWindowMs = 2000;

template <typename T> void keepLast(QList<T>& list, qsizetype count) {
    while (list.size() > count)
        list.removeFirst();
}

} // namespace

// A page's navigation of the top frame let go until the engine names who started it.
struct AwaitingNavigation {
    QUrl url;
    NavigationSender::Facts facts;
};

struct EngineWebView::Private {
    QWebEngineView* view = nullptr;
    Page* page = nullptr;
    WebViewHost* host = nullptr;
    // Main-frame navigations we refused: the engine still reports them as aborted loads.
    QList<QUrl> refused;
    bool horizontalLocked = false;
    // The stop we made after a timeout still arrives as an aborted load: already reported.
    bool swallowNextStop = false;
    // Script results may arrive while the page is torn down: only while this lives are they passed on.
    std::shared_ptr<int> alive = std::make_shared<int>(0);

    NavigationChain chain;
    // A page's top-frame navigations let go until the engine names who started them, which it does
    // only once their request goes out; they are decided then.
    QList<AwaitingNavigation> awaiting;
    // The address a refused one is sent to instead, so that it ends where it stands.
    QUrl refusal;
    quint64 refusals = 0;
    // The application's own requests, so that they are told apart from a page's.
    QUrl requested;
    QList<std::pair<QByteArray, QByteArray>> requestedHeaders;
    std::optional<WebNavigationType> appHistoryNavigation;
    // A redirect we refused in order to follow it without the application's headers, re-issued.
    bool continuing = false;
    // A page's new windows taken over by this page, re-issued here as the page's navigations; matched
    // by address, so that none is taken for another or for the application's own load.
    struct Opened {
        QUrl url;
        WebNavigationType type = WebNavigationType::LinkClicked;
        // The document that opened it, as the engine named it (empty: named none).
        QUrl initiator;
        QList<QUrl> topDocuments;
    };
    QList<Opened> opened;
    // Changes whenever the top frame may take another document: an answer for an older one is dropped.
    quint64 document = 0;
    // While the application's own load runs, the engine already names its address as the page's
    // although the document before it is still on show, and may still send: both count.
    std::optional<QUrl> beforeApplicationLoad;

    QUrl topDocument() const { return page->url(); }
    QList<QUrl> topDocuments() const {
        QList<QUrl> list{topDocument()};
        if (beforeApplicationLoad && !beforeApplicationLoad->isEmpty())
            addUnique(list, *beforeApplicationLoad);
        return list;
    }
    void settle() { beforeApplicationLoad.reset(); }
    // Requests carry no fragment.
    qsizetype awaitingIndex(const QUrl& url) const {
        const QUrl asked = url.adjusted(QUrl::RemoveFragment);
        for (qsizetype i = awaiting.size() - 1; i >= 0; --i) {
            if (awaiting.at(i).url.adjusted(QUrl::RemoveFragment) == asked)
                return i;
        }
        return -1;
    }
    qsizetype openedIndex(const QUrl& url) const {
        for (qsizetype i = 0; i < opened.size(); ++i) {
            if (opened.at(i).url == url)
                return i;
        }
        const QUrl bare = url.adjusted(QUrl::RemoveFragment);
        for (qsizetype i = 0; i < opened.size(); ++i) {
            if (opened.at(i).url.adjusted(QUrl::RemoveFragment) == bare)
                return i;
        }
        return -1;
    }
    void refuse(const QUrl& url) {
        refused.append(url);
        keepLast(refused, kMaxPending);
    }
};

namespace {

// A page's own move through its history or reload: the engine names the document that first went
// to the entry, not the one moving, so these are the top document's.
bool movesOwnHistory(WebNavigationType type) {
    return type == WebNavigationType::BackForward || type == WebNavigationType::Reload;
}

} // namespace

bool Page::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    EngineWebView::Private& d = *m_view->d;
    NavigationSender::Facts facts;
    facts.type = navigationType(type);
    facts.isMainFrame = isMainFrame;
    facts.topDocuments = d.topDocuments();
    QUrl requestedUrl;
    bool continued = false;
    // Its sender is known already: decided now, not when its request (ours) goes out.
    bool fromOpenedWindow = false;
    if (isMainFrame) {
        if (!d.refusal.isEmpty() && url == d.refusal) {
            // Where a refused navigation was sent: it ends here, before any request.
            d.refusal.clear();
            return false;
        }
        if (facts.type == WebNavigationType::Redirect && !d.continuing &&
            history()->currentItem().url() != d.chain.entryAtStart) {
            // The engine calls a document's move during its load a redirect too: it is the page's.
            facts.type = WebNavigationType::Other;
        }
        const qsizetype opened = facts.type == WebNavigationType::Typed ? d.openedIndex(url) : -1;
        if (facts.type == WebNavigationType::Typed && d.continuing) {
            // Our own re-issue of a redirect: still the redirect, not the application's request.
            d.continuing = false;
            continued = true;
            facts.type = WebNavigationType::Redirect;
        } else if (opened >= 0) {
            // A window the page opened, taken over: the page's navigation, as the page made it,
            // judged by the document that opened the window.
            const EngineWebView::Private::Opened window = d.opened.takeAt(opened);
            facts.type = window.type;
            facts.initiator = window.initiator;
            facts.topDocuments = window.topDocuments;
            fromOpenedWindow = true;
        } else if (facts.type == WebNavigationType::Typed) {
            // Only load() makes these; a page cannot.
            facts.byApplication = true;
            requestedUrl = d.requested;
        } else if (d.appHistoryNavigation && *d.appHistoryNavigation == facts.type) {
            facts.byApplication = true;
        }
        // Ours is the next one of its kind or none: a page's later history move is the page's.
        d.appHistoryNavigation.reset();
        // A new navigation of the top frame ends any earlier one still waiting for its sender.
        if (facts.type != WebNavigationType::Redirect)
            d.awaiting.clear();
        if (facts.type == WebNavigationType::Redirect)
            facts.chain = &d.chain.sender;
    }
    WebNavigation navigation = NavigationSender::of(url, facts);
    navigation.requestedUrl = requestedUrl;

    bool accept = false;
    if (url.scheme().compare(g_bridgeScheme, Qt::CaseInsensitive) == 0) {
        // Bridge messages never load: the scheme handler ends every one of them. It is let go that
        // far because only there does the engine tell which document sent it; the decider gets it
        // then. The engine reports the ended navigation as aborted: no failure of ours.
        if (navigation.byApplication)
            return false;
        PendingMessage message{url, this, facts.type, isMainFrame, std::nullopt};
        if (facts.chain)
            message.chain = *facts.chain;
        g_pendingMessages.append(message);
        keepLast(g_pendingMessages, kMaxPending);
        if (isMainFrame)
            d.refuse(url);
        return true;
    } else if (!isWebScheme(url)) {
        // Frames may show about:blank/srcdoc documents; nothing else that is not the web loads.
        accept = !isMainFrame && url.scheme() == QLatin1String("about");
    } else if (isMainFrame && !navigation.byApplication && !fromOpenedWindow &&
               navigation.type != WebNavigationType::Redirect && !movesOwnHistory(navigation.type)) {
        // A page's navigation of the top frame: the page itself, or any of its frames, may have
        // started it; the engine names which when its request goes out (mainFrameRequest).
        d.awaiting.append({url, facts});
        keepLast(d.awaiting, kMaxPending);
        if (!continued)
            d.refused.clear();
        NavigationChain chain;
        chain.sender.topDocument = navigation.topDocument;
        chain.entryAtStart = history()->currentItem().url();
        chain.sender.hops = {url};
        d.chain = chain;
        return true;
    } else {
        accept = d.host->decideNavigation(navigation);
    }

    if (accept && isMainFrame && navigation.type == WebNavigationType::Redirect && !d.chain.headers.isEmpty() &&
        !sameOrigin(url, d.chain.headersOrigin)) {
        // The engine would carry the application's headers (the ticket cookie among them) along to
        // another origin: follow this redirect ourselves, without them.
        d.chain.headers.clear();
        d.chain.sender.hops.append(url);
        // The engine reports the load it gives up as aborted: no failure of ours.
        d.refused.append(d.chain.sender.hops);
        keepLast(d.refused, kMaxPending);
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
        d.host->navigationDecided(url, isMainFrame, true);
        return false;
    }

    if (isMainFrame) {
        if (accept) {
            if (!continued)
                d.refused.clear();
            if (navigation.type == WebNavigationType::Redirect) {
                d.chain.sender.hops.append(url);
            } else {
                NavigationChain chain;
                chain.sender.byApplication = navigation.byApplication;
                chain.sender.initiator = navigation.initiator;
                chain.sender.topDocument = navigation.topDocument;
                chain.entryAtStart = history()->currentItem().url();
                if (!navigation.byApplication)
                    chain.sender.initiators = navigation.initiators;
                chain.sender.hops = {url};
                if (navigation.type == WebNavigationType::Typed && navigation.byApplication) {
                    chain.headers = d.requestedHeaders;
                    chain.headersOrigin = d.requested;
                    d.requestedHeaders.clear();
                }
                d.chain = chain;
            }
        } else {
            d.refuse(url);
            if (navigation.byApplication)
                d.settle(); // nothing of ours loads
        }
    }
    d.host->navigationDecided(url, isMainFrame, accept);
    return accept;
}

bool Page::mainFrameRequest(const QUrl& url, const QUrl& initiator) {
    EngineWebView::Private& d = *m_view->d;
    const qsizetype index = d.awaitingIndex(url);
    if (index < 0)
        return true; // the application's own, a redirect, or decided already
    AwaitingNavigation awaiting = d.awaiting.takeAt(index);
    awaiting.facts.initiator = initiator;
    awaiting.facts.topDocuments = d.topDocuments();
    return decideAwaiting(awaiting, url);
}

bool Page::decideAwaiting(const AwaitingNavigation& awaiting, const QUrl& url) {
    EngineWebView::Private& d = *m_view->d;
    const WebNavigation navigation = NavigationSender::of(awaiting.url, awaiting.facts);
    const bool accept = d.host->decideNavigation(navigation);
    if (accept && !d.chain.sender.hops.isEmpty() && d.chain.sender.hops.first() == navigation.url) {
        d.chain.sender.initiator = navigation.initiator;
        d.chain.sender.initiators = navigation.initiators;
    }
    if (!accept) {
        d.refuse(navigation.url);
        if (url != navigation.url)
            d.refuse(url);
    }
    d.host->navigationDecided(navigation.url, true, accept);
    return accept;
}

bool Page::committedUndecided(const QUrl& url) {
    EngineWebView::Private& d = *m_view->d;
    const qsizetype index = d.awaitingIndex(url);
    if (index < 0)
        return false;
    // Shown without its request going out (a service worker or a cache answered it): the engine named
    // no sender, which counts as outside. Refused, it does not stay: the page goes back to the one
    // it replaced.
    AwaitingNavigation awaiting = d.awaiting.takeAt(index);
    awaiting.facts.initiator = QUrl();
    qCInfo(lcWeb) << "a navigation was shown before its request went out";
    if (decideAwaiting(awaiting, url))
        return false;
    ++d.document;
    triggerAction(QWebEnginePage::Stop);
    if (history()->canGoBack()) {
        d.appHistoryNavigation = WebNavigationType::BackForward;
        triggerAction(QWebEnginePage::Back);
    } else {
        // Nothing to go back to: the container's error view covers it.
        d.host->loadFailed({-1, -20, QStringLiteral("The page was refused.")});
    }
    return true;
}

void Page::bridgeMessage(const PendingMessage& message, const QUrl& initiator) {
    EngineWebView::Private& d = *m_view->d;
    // Acts only when the page on top and the document that sent it may: both go to the decider,
    // with a redirect's chain.
    NavigationSender::Facts facts;
    facts.type = message.type;
    facts.isMainFrame = message.isMainFrame;
    facts.initiator = initiator;
    facts.topDocuments = d.topDocuments();
    if (message.chain)
        facts.chain = &*message.chain;
    d.host->decideNavigation(NavigationSender::of(message.url, facts));
    d.host->navigationDecided(message.url, message.isMainFrame, false);
}

QUrl Page::refusalAddress() {
    EngineWebView::Private& d = *m_view->d;
    d.refusal = QUrl(QStringLiteral("https://refused.invalid/%1").arg(++d.refusals));
    d.refuse(d.refusal);
    return d.refusal;
}

// Hands each top-frame request to its page before it goes out.
class MainFrameRequests final : public QWebEngineUrlRequestInterceptor {
public:
    explicit MainFrameRequests(Page* page) : QWebEngineUrlRequestInterceptor(page), m_page(page) {}
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        if (info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeMainFrame || !m_page)
            return;
        if (m_page->mainFrameRequest(info.requestUrl(), info.initiator()))
            return;
        // Refused: sent where it is refused before any request, so the page before it stays (a
        // blocked request would replace it with an error page).
        info.redirect(m_page->refusalAddress());
    }

private:
    QPointer<Page> m_page;
};

namespace {

// A window a page asked for. It is never shown: its first navigation goes to the page that opened it,
// with the document that opened it. The engine names that document only to a request interceptor of
// this page, and only to one set once that navigation is asked (one set when the page is made is never
// called): the request is blocked there, so nothing of it reaches the network.
class OpenedWindow final : public QWebEnginePage {
public:
    explicit OpenedWindow(Page* opener)
        : QWebEnginePage(QWebEngineProfile::defaultProfile(), opener), m_opener(opener) {
        // window.open() with no address gets its address at once or never: one that waits is let go.
        QTimer::singleShot(kEmptyWindowMs, this, [this] {
            if (!m_handedOver)
                close();
        });
    }
    ~OpenedWindow() override {
        if (m_opener)
            m_opener->openedWindowGone();
    }

    // The first request of the first navigation, before it goes out.
    void firstRequest(const QUrl& requestUrl, const QUrl& initiator) {
        if (m_handedOver || m_url.isEmpty() ||
            requestUrl.adjusted(QUrl::RemoveFragment) != m_url.adjusted(QUrl::RemoveFragment))
            return;
        m_handedOver = true;
        close();
        QPointer<Page> opener = m_opener;
        QMetaObject::invokeMethod(
            opener,
            [opener, url = m_url, kind = m_kind, initiator] {
                if (opener)
                    opener->openedWindowNavigation(url, kind, initiator);
            },
            Qt::QueuedConnection);
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

private:
    void close() {
        if (!m_closing) {
            m_closing = true;
            deleteLater();
        }
    }

    QPointer<Page> m_opener;
    QUrl m_url;
    WebNavigationType m_kind = WebNavigationType::Other;
    bool m_asked = false;
    bool m_handedOver = false;
    bool m_closing = false;
};

// Blocks every request of an opened window; hands the first one's sender to the window.
class OpenedWindowRequests final : public QWebEngineUrlRequestInterceptor {
public:
    explicit OpenedWindowRequests(OpenedWindow* window) : QWebEngineUrlRequestInterceptor(window), m_window(window) {}
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        info.block(true);
        if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame && m_window)
            m_window->firstRequest(info.requestUrl(), info.initiator());
    }

private:
    QPointer<OpenedWindow> m_window;
};

bool OpenedWindow::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    // A window opened empty gets its address later (window.open() and then its location).
    if (m_asked || !isMainFrame || url.scheme() == QLatin1String("about"))
        return false;
    m_asked = true;
    WebNavigationType kind = navigationType(type);
    // Never the application's own, whatever the engine calls it.
    if (kind == WebNavigationType::Typed)
        kind = WebNavigationType::Other;
    if (m_opener && url.scheme().compare(g_bridgeScheme, Qt::CaseInsensitive) == 0) {
        // The scheme handler names its sender.
        m_handedOver = true;
        close();
        m_opener->openedWindowMessage(url, kind);
        return true;
    }
    if (!m_opener || !isWebScheme(url)) {
        close();
        return false;
    }
    m_url = url;
    m_kind = kind;
    setUrlRequestInterceptor(new OpenedWindowRequests(this));
    return true;
}

} // namespace

QWebEnginePage* Page::createWindow(WebWindowType) {
    if (m_openWindows >= kMaxOpenWindows) {
        if (!std::exchange(m_refusingWindows, true))
            qCInfo(lcWeb) << "new windows refused: too many waiting for their address";
        return nullptr;
    }
    m_refusingWindows = false;
    ++m_openWindows;
    return new OpenedWindow(this);
}

void Page::openedWindowMessage(const QUrl& url, WebNavigationType type) {
    // The scheme handler names the sender; the decider gets it then (bridgeMessage).
    g_pendingMessages.append({url, this, type, true, std::nullopt});
    keepLast(g_pendingMessages, kMaxPending);
}

void Page::openedWindowNavigation(const QUrl& url, WebNavigationType type, const QUrl& initiator) {
    EngineWebView::Private& d = *m_view->d;
    d.opened.append({url, type, initiator, d.topDocuments()});
    keepLast(d.opened, kMaxPending);
    load(QWebEngineHttpRequest(url));
}

namespace {

bool chainTrusted(EngineWebView* view, const QWebEngineCertificateError& error) {
    if (error.type() != QWebEngineCertificateError::CertificateAuthorityInvalid)
        return false;
    const QList<QSslCertificate> chain = error.certificateChain();
    if (chain.isEmpty())
        return false;
    return view->d->host->trustsChain(chain, error.url().host());
}

int phoneErrorCode(int engineDomain, int engineCode) {
    switch (engineCode) {
    case -3:         // aborted: by another load, by stop, or by leaving
        return -999; // the phone's "cancelled"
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

// Bridge URLs are messages, never documents. A page's navigation to one ends here, aborted (the
// page stays as it was), and goes to its page with the origin that sent it; any other load (a
// sub-resource such as an image pointing at the scheme) is denied.
class BridgeSchemeHandler final : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override {
        const QUrl url = job->requestUrl();
        const QUrl initiator = job->initiator();
        for (qsizetype i = g_pendingMessages.size() - 1; i >= 0; --i) {
            if (g_pendingMessages.at(i).url != url)
                continue;
            const PendingMessage message = g_pendingMessages.takeAt(i);
            job->fail(QWebEngineUrlRequestJob::RequestAborted);
            if (message.page)
                message.page->bridgeMessage(message, initiator);
            return;
        }
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
    }
};

// With no origin given the engine takes the cookie's site from its domain and its Secure flag, so a
// domain cookie ".example" lands on https://example and applies to every host below it.
class EngineCookieSink final : public CookieStore::WebSink {
public:
    explicit EngineCookieSink(QWebEngineCookieStore* store) : m_store(store) {}
    void setCookie(const QNetworkCookie& cookie) override {
        if (m_store)
            m_store->setCookie(cookie);
    }
    void deleteCookie(const QNetworkCookie& cookie) override {
        if (m_store)
            m_store->deleteCookie(cookie);
    }
    void deleteAllCookies() override {
        if (m_store)
            m_store->deleteAllCookies();
    }

private:
    QPointer<QWebEngineCookieStore> m_store;
};

// The engine counts loopback names (*.localhost, 127.0.0.1) as secure and sends Secure cookies to
// them over plain http; there the ticket cookie would leave https. No request to a host our cookies
// cover gets any cookie unless it is encrypted, whatever the engine thinks of the name.
bool cookiesAllowed(const QUrl& url, const QString& domain) {
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https") || scheme == QLatin1String("wss"))
        return true;
    const QString host = url.host().toLower();
    const QString bare = domain.startsWith(QLatin1Char('.')) ? domain.mid(1) : domain;
    return !(host == bare || host.endsWith(QLatin1Char('.') + bare));
}

class EngineModule final : public WebEngineModule {
public:
    void start(const QString& bridgeScheme, const QString& cookieDomain) override {
        if (!g_bridgeScheme.isEmpty())
            return;
        g_bridgeScheme = bridgeScheme;
        const QByteArray name = bridgeScheme.toLatin1();
        // Registered before the first profile exists, which is when the engine takes its schemes.
        if (QWebEngineUrlScheme::schemeByName(name).name() != name) {
            QWebEngineUrlScheme scheme(name);
            // Path syntax: the engine keeps the text after "//" as it is instead of treating it as a host.
            scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
            QWebEngineUrlScheme::registerScheme(scheme);
        }
        // The first use of the default profile is what brings the engine up; the filter is in place
        // before any page loads. It runs on the engine's network thread and reads only its own copy.
        QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
        // A page's responses are not kept past its container. Emptying the engine's cache when a
        // container goes would rebuild its network context, which drops the session's cookies and
        // stalls the loads that follow; so nothing is cached. Set before the context first exists.
        profile->setHttpCacheType(QWebEngineProfile::NoCache);
        profile->cookieStore()->setCookieFilter(
            [domain = cookieDomain.toLower()](const QWebEngineCookieStore::FilterRequest& request) {
                return cookiesAllowed(request.origin, domain);
            });
        if (!profile->urlSchemeHandler(name))
            profile->installUrlSchemeHandler(name, new BridgeSchemeHandler(profile));
    }

    WebViewBackend* createView(WebViewHost* host, QWidget* parent) override {
        auto* view = new EngineWebView(host, parent);
        return view;
    }

    CookieStore::WebSink* cookieSink() override {
        static EngineCookieSink* sink = new EngineCookieSink(QWebEngineProfile::defaultProfile()->cookieStore());
        return sink;
    }

    QString userAgent() override { return QWebEngineProfile::defaultProfile()->httpUserAgent(); }
    void setUserAgent(const QString& agent) override { QWebEngineProfile::defaultProfile()->setHttpUserAgent(agent); }
};

} // namespace

EngineWebView::EngineWebView(WebViewHost* host, QWidget* parent) : d(std::make_unique<Private>()) {
    d->host = host;
    d->view = new QWebEngineView(parent);
    m_widget = d->view;
    d->page = new Page(this, m_widget);
    d->view->setPage(d->page);
    d->page->setUrlRequestInterceptor(new MainFrameRequests(d->page));

    QWebEngineScript formScript;
    formScript.setName(QStringLiteral("vexlo-bridge-forms"));
    formScript.setSourceCode(QString::fromLatin1(kBridgeFormScript).arg(g_bridgeScheme));
    formScript.setInjectionPoint(QWebEngineScript::DocumentCreation);
    formScript.setWorldId(QWebEngineScript::MainWorld);
    formScript.setRunsOnSubFrames(true);
    d->page->scripts().insert(formScript);

    QObject::connect(d->page, &QWebEnginePage::loadingChanged, m_widget, [this](const QWebEngineLoadingInfo& info) {
        const bool refused = d->refused.contains(info.url());
        switch (info.status()) {
        case QWebEngineLoadingInfo::LoadStartedStatus:
            if (!refused) {
                ++d->document;
                d->host->loadStarted();
            }
            return;
        case QWebEngineLoadingInfo::LoadSucceededStatus:
            if (d->page->committedUndecided(info.url()))
                return;
            d->settle();
            d->host->loadFinished();
            return;
        case QWebEngineLoadingInfo::LoadStoppedStatus:
        case QWebEngineLoadingInfo::LoadFailedStatus:
            break;
        }
        if (refused) {
            d->refused.removeOne(info.url());
            return;
        }
        d->settle();
        if (d->swallowNextStop) {
            d->swallowNextStop = false;
            return;
        }
        // An HTTP error status still shows the server's page, as the phone's web view does.
        if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
            d->host->loadFinished();
            return;
        }
        WebLoadError error;
        error.engineCode = info.status() == QWebEngineLoadingInfo::LoadStoppedStatus ? -3 : info.errorCode();
        error.code = phoneErrorCode(int(info.errorDomain()), error.engineCode);
        error.localizedDescription = info.errorString();
        if (error.localizedDescription.isEmpty())
            error.localizedDescription = QStringLiteral("net error %1").arg(error.engineCode);
        qCInfo(lcWeb) << "load failed:" << error.engineCode << "->" << error.code;
        d->host->loadFailed(error);
    });
    QObject::connect(d->page, &QWebEnginePage::urlChanged, m_widget,
                     [this](const QUrl& url) { d->page->committedUndecided(url); });
    QObject::connect(d->page, &QWebEnginePage::titleChanged, m_widget,
                     [this](const QString& title) { d->host->titleChanged(title); });
    QObject::connect(d->page, &QWebEnginePage::scrollPositionChanged, m_widget, [this](const QPointF& position) {
        if (d->horizontalLocked && position.x() > 0)
            d->page->runJavaScript(QStringLiteral("window.scrollTo(0, window.scrollY);"));
    });
}

EngineWebView::~EngineWebView() {
    d->alive.reset();
    d->page->disconnect(m_widget);
    // The page goes before the view that shows it.
    d->view->setPage(nullptr);
    delete d->page;
    delete m_widget;
}

void EngineWebView::load(const QUrl& url, const QList<std::pair<QByteArray, QByteArray>>& headers) {
    QWebEngineHttpRequest request(url);
    for (const auto& [name, value] : headers)
        request.setHeader(name, value);
    if (!d->beforeApplicationLoad)
        d->beforeApplicationLoad = d->page->url();
    d->requested = url;
    d->requestedHeaders = headers;
    d->continuing = false;
    d->swallowNextStop = false;
    ++d->document;
    d->page->load(request);
}

void EngineWebView::reload() {
    ++d->document;
    d->appHistoryNavigation = WebNavigationType::Reload;
    d->page->triggerAction(QWebEnginePage::Reload);
}

void EngineWebView::stopLoading() {
    d->page->triggerAction(QWebEnginePage::Stop);
}

void EngineWebView::stopTimedOutLoad() {
    d->swallowNextStop = true;
    d->page->triggerAction(QWebEnginePage::Stop);
}

bool EngineWebView::canGoBack() const {
    return d->page->history()->canGoBack();
}

bool EngineWebView::canGoForward() const {
    return d->page->history()->canGoForward();
}

void EngineWebView::goBack() {
    ++d->document;
    d->appHistoryNavigation = WebNavigationType::BackForward;
    d->page->triggerAction(QWebEnginePage::Back);
}

void EngineWebView::goForward() {
    ++d->document;
    d->appHistoryNavigation = WebNavigationType::BackForward;
    d->page->triggerAction(QWebEnginePage::Forward);
}

bool EngineWebView::isLoading() const {
    return d->page->isLoading();
}

QUrl EngineWebView::url() const {
    return d->page->url();
}

quint64 EngineWebView::documentSerial() const {
    return d->document;
}

QString EngineWebView::title() const {
    return d->page->title();
}

void EngineWebView::evaluateJavaScript(const QString& script, std::function<void(const QVariant&)> done) {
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

void EngineWebView::setHorizontalScrollLocked(bool locked) {
    d->horizontalLocked = locked;
}

void EngineWebView::setScrollIndicatorsShown(bool shown) {
    d->page->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, shown);
}

void EngineWebView::setPageBackgroundColor(const QColor& color) {
    d->page->setBackgroundColor(color);
}

} // namespace vexlo::platform

extern "C" Q_DECL_EXPORT vexlo::platform::WebEngineModule* vexlo_web_engine_module() {
    static vexlo::platform::EngineModule module;
    return &module;
}
