#pragma once

#include "platform/core/CookieStore.h"

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <utility>

class QColor;
class QWidget;

namespace vexlo::platform {

// Typed: a load the application itself started (load()); the page cannot produce it. Redirect: the
// server's answer to the navigation before it.
enum class WebNavigationType { LinkClicked, FormSubmitted, BackForward, Reload, Typed, Redirect, Other };

// One navigation about to start, as the phone's web view delegate is asked about it.
struct WebNavigation {
    QUrl url;
    WebNavigationType type = WebNavigationType::Other;
    bool isMainFrame = true;
    // Asked for by the application (load(), goBack(), goForward(), reload()), never by a page.
    bool byApplication = false;
    // For the application's own load: the address as it was given to load() (the engine reports a
    // bare origin with a "/" path).
    QUrl requestedUrl;
    // Whose say-so it runs on when the application did not ask for it: the origin of the document
    // that started it and the document on show in the top frame then; for a redirect, also each
    // address of its chain that answered with one (for the application's own chain, those alone).
    // For a bridge message the same of its sender. Never empty when byApplication is false.
    QList<QUrl> initiators;
    // The origin of the document that started it, as the engine names it (for a redirect: of the
    // navigation it answers; for a bridge message: its sender); empty for the application's own and
    // when the engine names none.
    QUrl initiator;
    // The document on show in the top frame when it started (empty before the first).
    QUrl topDocument;
    // A redirect that answers the application's own navigation.
    bool chainByApplication = false;
};

// A failed page load in the phone's terms: `code` is the phone's URL error number (-1001 timed out,
// -1004 cannot connect, -1202 untrusted certificate, -999 cancelled …); `engineCode` the engine's own.
struct WebLoadError {
    int code = 0;
    int engineCode = 0;
    QString localizedDescription;
};

// The web engine lives in a library of its own, loaded when the first web view is made: a launch that
// shows no page never maps the engine's libraries (tens of megabytes and their relocations). The
// application and that library meet only through these interfaces, so no state of the application's
// own libraries is copied into it.

// What a view's engine side tells and asks of its WebView.
class WebViewHost {
public:
    virtual ~WebViewHost() = default;
    // The navigation decider; answers true for every http/https load when there is none.
    virtual bool decideNavigation(const WebNavigation& navigation) = 0;
    virtual void navigationDecided(const QUrl& url, bool isMainFrame, bool accepted) = 0;
    virtual void loadStarted() = 0;
    virtual void loadFinished() = 0;
    virtual void loadFailed(const WebLoadError& error) = 0;
    virtual void titleChanged(const QString& title) = 0;
    // Whether a chain the engine does not know the issuer of is trusted for `host` (the configured
    // extra CA).
    virtual bool trustsChain(const QList<QSslCertificate>& chain, const QString& host) = 0;
};

// One view's engine side: the widget that shows the page and the page itself.
class WebViewBackend {
public:
    virtual ~WebViewBackend() = default;
    virtual QWidget* widget() = 0;
    // `headers` go only to requests of the origin of `url`.
    virtual void load(const QUrl& url, const QList<std::pair<QByteArray, QByteArray>>& headers) = 0;
    virtual void reload() = 0;
    virtual void stopLoading() = 0;
    // Stops a load the application gave up waiting for; the engine's own report of it is not passed on.
    virtual void stopTimedOutLoad() = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    virtual bool isLoading() const = 0;
    virtual QUrl url() const = 0;
    // Changes whenever the top frame may take another document (a load let go, ours or a page's).
    virtual quint64 documentSerial() const = 0;
    virtual QString title() const = 0;
    // `done` is never called after the backend is gone.
    virtual void evaluateJavaScript(const QString& script, std::function<void(const QVariant&)> done) = 0;
    virtual void setHorizontalScrollLocked(bool locked) = 0;
    virtual void setScrollIndicatorsShown(bool shown) = 0;
    virtual void setPageBackgroundColor(const QColor& color) = 0;
};

// The engine library's entry.
class WebEngineModule {
public:
    virtual ~WebEngineModule() = default;
    // Registers the bridge scheme and brings the engine's default profile up, with the bridge
    // scheme's refusing handler and cookies for `cookieDomain` over encrypted requests only. Once,
    // before anything else.
    virtual void start(const QString& bridgeScheme, const QString& cookieDomain) = 0;
    // The view's engine side, a child of `parent`.
    virtual WebViewBackend* createView(WebViewHost* host, QWidget* parent) = 0;
    // The default profile's cookie store.
    virtual CookieStore::WebSink* cookieSink() = 0;
    virtual QString userAgent() = 0;
    virtual void setUserAgent(const QString& agent) = 0;
};

} // namespace vexlo::platform

// The one symbol the engine library exports.
extern "C" vexlo::platform::WebEngineModule* vexlo_web_engine_module();
#define VEXLO_WEB_ENGINE_ENTRY "vexlo_web_engine_module"
