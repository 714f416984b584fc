#pragma once

#include "WebEngineModule.h"

#include <QByteArray>
#include <QList>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>

namespace vexlo::platform {

// The phone's web view over the desktop web engine. Every navigation, the page's own and ours, is
// put to the navigation decider first. A navigation the decider refuses is never reported as a
// failed load; certificate errors are never overridden beyond the configured extra CA.
class WebView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCancelled = -999;

    // Before QApplication exists: the context sharing the engine needs once it is loaded.
    static void prepareBeforeApplication();

    // For benchmarks: a web view made while the engine is off starts it at once, before the turn
    // that made the view has been painted (the figure the deferred start is compared with).
    static void setEngineStartsAtOnce(bool atOnce);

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
    // Changes whenever the top frame may take another document: an answer meant for the document
    // on show is given only while this stays as it was when the document asked.
    quint64 documentSerial() const;
    QString title() const;

    // Runs a script in the page; `done` (optional) gets the result, never after this view is gone.
    void evaluateJavaScript(const QString& script, std::function<void(const QVariant&)> done = {});

    // Pages then cannot be scrolled sideways: a horizontal offset snaps back to 0.
    void setHorizontalScrollLocked(bool locked);
    void setScrollIndicatorsShown(bool shown);
    // Shown where the page draws nothing (and before the first page).
    void setPageBackgroundColor(const QColor& color);

signals:
    void loadStarted();
    void loadFinished();
    void loadFailed(const vexlo::platform::WebLoadError& error);
    void titleChanged(const QString& title);
    // Every navigation once decided (frames included); refused ones never load.
    void navigationDecided(const QUrl& url, bool isMainFrame, bool accepted);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makeBackendSoon();
    void awaitRepaint();
    void afterRepaint();
    void makeBackend();

    class Host;
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace vexlo::platform
