#include "WebView.h"

#include "WebBridgeScheme.h"
#include "WebEngineStart.h"
#include "platform/core/AppConfig.h"
#include "platform/core/NetworkAccess.h"
#include "platform/core/Timer.h"

#include <QColor>
#include <QCoreApplication>
#include <QEvent>
#include <QLoggingCategory>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>

Q_LOGGING_CATEGORY(lcWeb, "vexlo.web")

namespace vexlo::platform {
namespace {

// Waiting longer than this for the window to repaint, the engine starts anyway.
constexpr int kWindowWaitMs = 500;

bool g_engineAtOnce = false;

bool isWebScheme(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

class WebView::Host final : public WebViewHost {
public:
    explicit Host(WebView* view) : m_view(view) {}

    bool decideNavigation(const WebNavigation& navigation) override;
    void navigationDecided(const QUrl& url, bool isMainFrame, bool accepted) override {
        emit m_view->navigationDecided(url, isMainFrame, accepted);
    }
    void loadStarted() override { emit m_view->loadStarted(); }
    void loadFinished() override;
    void loadFailed(const WebLoadError& error) override;
    void titleChanged(const QString& title) override { emit m_view->titleChanged(title); }

    // The engine only reports an unknown issuer when it does not know our sandbox CA. Such a chain
    // is accepted only when Qt's verifier, which trusts the system CAs plus the configured extra CA,
    // finds no fault in it for this host (dates and host name included). Builds without an extra CA
    // refuse it.
    bool trustsChain(const QList<QSslCertificate>& chain, const QString& host) override {
        if (AppConfig::extraCaFile().isEmpty())
            return false;
        // The network stack installs the system + extra CA configuration as the default one, which
        // is what QSslCertificate::verify checks against.
        NetworkAccess::manager();
        return QSslCertificate::verify(chain, host).isEmpty();
    }

private:
    WebView* m_view;
};

struct WebView::Private {
    Host host;
    // Null when the engine could not be loaded (every load then fails), and while it is still to be
    // started (see makeBackendSoon()).
    WebViewBackend* backend = nullptr;
    NavigationDecider decider;
    Timer* loadTimer = nullptr;

    // What was asked of the view before its engine side existed, handed over once it does.
    // Waiting for the window's repaint: before the engine's start, then before the page's view.
    enum class Start { Made, WaitingForTurn, WaitingForWindow, WaitingForView };
    Start start = Start::Made;
    QPointer<QWidget> watchedWindow;
    QTimer* windowWait = nullptr;
    struct PendingLoad {
        QUrl url;
        QList<std::pair<QByteArray, QByteArray>> headers;
        qint64 timeoutMs = 0;
    };
    std::optional<PendingLoad> pendingLoad;
    quint64 serialBeforeBackend = 0;
    std::optional<bool> horizontalScrollLocked;
    std::optional<bool> scrollIndicatorsShown;
    std::optional<QColor> pageBackgroundColor;

    explicit Private(WebView* view) : host(view) {}
};

bool WebView::Host::decideNavigation(const WebNavigation& navigation) {
    return m_view->d->decider ? m_view->d->decider(navigation) : true;
}

void WebView::Host::loadFinished() {
    m_view->d->loadTimer->stop();
    emit m_view->loadFinished();
}

void WebView::Host::loadFailed(const WebLoadError& error) {
    m_view->d->loadTimer->stop();
    emit m_view->loadFailed(error);
}

void WebView::prepareBeforeApplication() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The engine's view draws through OpenGL into the window. A window made for plain raster drawing
    // is destroyed and made again when the first page appears (a new native window, black for a
    // moment), so on a real display every window draws through OpenGL from the start. The offscreen
    // platform has no display to keep.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool offscreen = platform.startsWith("offscreen") || platform.startsWith("minimal");
    if (!offscreen && qEnvironmentVariableIsEmpty("QT_WIDGETS_RHI")) {
        qputenv("QT_WIDGETS_RHI", "1");
        qputenv("QT_WIDGETS_RHI_BACKEND", "opengl");
    }
}

void WebView::setEngineStartsAtOnce(bool atOnce) {
    g_engineAtOnce = atOnce;
}

WebView::WebView(QWidget* parent) : QWidget(parent), d(std::make_unique<Private>(this)) {
    d->loadTimer = new Timer(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (WebEngineStart::hasStarted()) {
        makeBackend();
        return;
    }
    makeBackendSoon();
}

void WebView::makeBackendSoon() {
    if (g_engineAtOnce) {
        makeBackend();
        return;
    }
    // Starting the engine blocks the main thread for a few hundred milliseconds. The tap that made
    // this view has its answer on screen first (the pushed screen, the selected tab, its loading
    // overlay): the caller makes the view visible in this same turn, and the engine starts once the
    // window has been repainted after that turn. The view's own paint would not do: the loading
    // overlay covers it, and Qt does not paint a covered widget. A view nobody shows gets its engine
    // at the next turn. Meanwhile a worker maps the engine's library.
    WebEngineStart::loadLibrarySoon();
    d->start = Private::Start::WaitingForTurn;
    d->windowWait = new QTimer(this);
    d->windowWait->setSingleShot(true);
    d->windowWait->setInterval(kWindowWaitMs);
    // A window that is not repainted still gets its page.
    connect(d->windowWait, &QTimer::timeout, this, [this] {
        if (d->start != Private::Start::Made)
            makeBackend();
    });
    QPointer<WebView> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || self->d->start != Private::Start::WaitingForTurn)
            return;
        if (!self->isVisible()) {
            self->makeBackend();
            return;
        }
        self->d->start = Private::Start::WaitingForWindow;
        self->d->watchedWindow = self->window();
        self->d->watchedWindow->installEventFilter(self);
        self->awaitRepaint();
    });
}

void WebView::awaitRepaint() {
    // The window then repaints even when whatever changed is on screen already.
    update();
    d->windowWait->start();
}

bool WebView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == d->watchedWindow && event->type() == QEvent::UpdateRequest && d->windowWait &&
        d->windowWait->isActive()) {
        d->windowWait->stop();
        // The window paints and flushes while this event is handled; the next step runs right after.
        QPointer<WebView> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->afterRepaint();
        });
    }
    return QWidget::eventFilter(watched, event);
}

void WebView::afterRepaint() {
    switch (d->start) {
    case Private::Start::WaitingForWindow:
        // The engine's own start, once the library is mapped. The page's view is made in a turn of
        // its own, after the window has shown a frame again: each blocks the main thread on its
        // own, with a frame between them.
        WebEngineStart::whenLibraryLoaded(this, [this] {
            if (d->start != Private::Start::WaitingForWindow)
                return;
            WebEngineStart::start();
            d->start = Private::Start::WaitingForView;
            if (isVisible())
                awaitRepaint();
            else
                makeBackend();
        });
        return;
    case Private::Start::WaitingForView:
        makeBackend();
        return;
    case Private::Start::Made:
    case Private::Start::WaitingForTurn:
        return;
    }
}

void WebView::makeBackend() {
    d->start = Private::Start::Made;
    if (d->watchedWindow)
        d->watchedWindow->removeEventFilter(this);
    d->watchedWindow = nullptr;
    if (d->windowWait)
        d->windowWait->stop();
    WebEngineStart::start();
    WebEngineModule* engine = WebEngineStart::engine();
    if (engine) {
        d->backend = engine->createView(&d->host, this);
        layout()->addWidget(d->backend->widget());
        setFocusProxy(d->backend->widget());
        if (d->horizontalScrollLocked)
            d->backend->setHorizontalScrollLocked(*d->horizontalScrollLocked);
        if (d->scrollIndicatorsShown)
            d->backend->setScrollIndicatorsShown(*d->scrollIndicatorsShown);
        if (d->pageBackgroundColor)
            d->backend->setPageBackgroundColor(*d->pageBackgroundColor);
    }
    if (std::optional<Private::PendingLoad> pending = std::exchange(d->pendingLoad, std::nullopt))
        load(pending->url, pending->headers, pending->timeoutMs);
}

WebView::~WebView() {
    // The engine side may still report while it is torn down: nothing reaches this view any more.
    delete d->backend;
    d->backend = nullptr;
}

void WebView::setNavigationDecider(NavigationDecider decider) {
    d->decider = std::move(decider);
}

void WebView::load(const QUrl& url, const QList<std::pair<QByteArray, QByteArray>>& headers, qint64 timeoutMs) {
    if (!isWebScheme(url)) {
        qCWarning(lcWeb) << "not loaded, not a web address:" << url.scheme();
        return;
    }
    d->loadTimer->stop();
    if (d->start != Private::Start::Made) {
        d->pendingLoad = Private::PendingLoad{url, headers, timeoutMs};
        ++d->serialBeforeBackend;
        return;
    }
    if (!d->backend) {
        // Reported later, as the engine would: the caller is still setting up.
        QPointer<WebView> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self)
                    emit self->loadFailed({-1, 0, QStringLiteral("The web engine is not available.")});
            },
            Qt::QueuedConnection);
        return;
    }
    if (timeoutMs > 0) {
        d->loadTimer->start(timeoutMs, false, [this] {
            if (!d->backend->isLoading())
                return;
            d->backend->stopTimedOutLoad();
            emit loadFailed({kTimedOut, -7, QStringLiteral("The request timed out.")});
        });
    }
    d->backend->load(url, headers);
}

void WebView::reload() {
    if (d->start != Private::Start::Made)
        return; // the load waiting for the engine is the newest already
    if (d->backend)
        d->backend->reload();
}

void WebView::stopLoading() {
    if (d->pendingLoad) {
        d->pendingLoad.reset();
        // Stopped before the engine had it: told as the engine tells a stopped load.
        QPointer<WebView> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self && !self->isLoading())
                    emit self->loadFailed({kCancelled, -3, QStringLiteral("The load was cancelled.")});
            },
            Qt::QueuedConnection);
    }
    if (d->backend)
        d->backend->stopLoading();
}

bool WebView::canGoBack() const {
    return d->backend && d->backend->canGoBack();
}

bool WebView::canGoForward() const {
    return d->backend && d->backend->canGoForward();
}

void WebView::goBack() {
    if (d->backend)
        d->backend->goBack();
}

void WebView::goForward() {
    if (d->backend)
        d->backend->goForward();
}

bool WebView::isLoading() const {
    return d->pendingLoad.has_value() || (d->backend && d->backend->isLoading());
}

QUrl WebView::url() const {
    if (d->pendingLoad)
        return d->pendingLoad->url;
    return d->backend ? d->backend->url() : QUrl();
}

quint64 WebView::documentSerial() const {
    // A load waiting for the engine counts as one let go.
    return (d->backend ? d->backend->documentSerial() : 0) + d->serialBeforeBackend;
}

QString WebView::title() const {
    return d->backend ? d->backend->title() : QString();
}

void WebView::evaluateJavaScript(const QString& script, std::function<void(const QVariant&)> done) {
    if (d->backend)
        d->backend->evaluateJavaScript(script, std::move(done));
}

void WebView::setHorizontalScrollLocked(bool locked) {
    d->horizontalScrollLocked = locked;
    if (d->backend)
        d->backend->setHorizontalScrollLocked(locked);
}

void WebView::setScrollIndicatorsShown(bool shown) {
    d->scrollIndicatorsShown = shown;
    if (d->backend)
        d->backend->setScrollIndicatorsShown(shown);
}

void WebView::setPageBackgroundColor(const QColor& color) {
    d->pageBackgroundColor = color;
    // Shown by this view itself until the engine draws.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, color);
    setPalette(palette);
    setAutoFillBackground(true);
    if (d->backend)
        d->backend->setPageBackgroundColor(color);
}

} // namespace vexlo::platform
