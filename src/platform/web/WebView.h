#pragma once

#include <QByteArray>
#include <QList>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>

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
    // Whatever may have started it when the application did not: every document that is on show or
    // being loaded in the view (after each redirect) and their frames; for a redirect, the addresses
    // of its chain that answered with one. Never empty when byApplication is false.
    QList<QUrl> initiators;
};

// A failed page load in the phone's terms: `code` is the phone's URL error number (-1001 timed out,
// -1004 cannot connect, -1202 untrusted certificate, -999 cancelled …); `engineCode` the engine's own.
struct WebLoadError {
    int code = 0;
    int engineCode = 0;
    QString localizedDescription;
};

// The phone's web view over the desktop web engine. Every navigation, the page's own and ours, is
// put to the navigation decider first. A navigation the decider refuses is never reported as a
// failed load; certificate errors are never overridden beyond the configured extra CA.
class WebView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCancelled = -999;

    // Before QApplication exists: registers the bridge scheme and the engine's context sharing.
    static void prepareBeforeApplication();

    explicit WebView(QWidget* parent = nullptr);
    ~WebView() override;

    using NavigationDecider = std::function<bool(const WebNavigation&)>;
    // Without a decider every http/https navigation loads.
    void setNavigationDecider(NavigationDecider decider);

    static constexpr int kTimedOut = -1001;

    // Loads a page; `headers` go only to requests of the page's own origin (scheme, host and port): a
    // redirect elsewhere is followed without them. With a timeout (as Clock::current()
    // counts it) a load still running then is stopped and reported as timed out.
    void load(const QUrl& url, const QList<std::pair<QByteArray, QByteArray>>& headers = {}, qint64 timeoutMs = 0);
    void reload();
    void stopLoading();
    bool canGoBack() const;
    bool canGoForward() const;
    void goBack();
    void goForward();
    bool isLoading() const;

    QUrl url() const;
    QString title() const;

    // Runs a script in the page; `done` (optional) gets the result, never after this view is gone.
    void evaluateJavaScript(const QString& script, std::function<void(const QVariant&)> done = {});

    // Pages then cannot be scrolled sideways: a horizontal offset snaps back to 0.
    void setHorizontalScrollLocked(bool locked);
    void setScrollIndicatorsShown(bool shown);
    // Shown where the page draws nothing (and before the first page).
    void setPageBackgroundColor(const QColor& color);

    // The engine's (domain, net error) pair as the phone's URL error code.
    static int phoneErrorCode(int engineDomain, int engineCode);

signals:
    void loadStarted();
    void loadFinished();
    void loadFailed(const vexlo::platform::WebLoadError& error);
    void titleChanged(const QString& title);
    // Every navigation once decided (frames included); refused ones never load.
    void navigationDecided(const QUrl& url, bool isMainFrame, bool accepted);

private:
    class Page;
    friend class Page;
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace vexlo::platform
