#pragma once

#include "JSInteractionClass.h"
#include "platform/ui/ShareClient.h"
#include "platform/ui/ViewController.h"
#include "platform/web/WebView.h"

#include <QMap>
#include <QPointer>
#include <QUrl>

#include <memory>

class QLabel;
class QPushButton;

namespace vexlo {

// One page of the service's web site inside a navigation stack: a loading overlay, the page's title,
// back through the page history first, a network-error overlay with a reload button. Every
// navigation passes the bridge's entry decision first.
class WebViewController : public platform::ViewController, public JSInteractionClassDelegate {
    Q_OBJECT
public:
    static constexpr quint32 kScrollBackgroundColor = 0xFFF1F2F3;
    static const QString kErrorTextGroupA; // "发生错误啦,Vexmund正在努力解决"
    static const QString kErrorTextGroupB; // "无法连接网络设置，请检查网络"
    static const QString kErrorTextGroupC; // "出了点小问题,Vexmund正在努力解决"

    explicit WebViewController(QObject* parent = nullptr);
    ~WebViewController() override;

    // The address a container loads for `url`: a whole web address exactly as given (its query is the
    // page's own: "%26" and "%2B" must reach the server as they are); an address sent percent-encoded
    // as a whole ("https%3A%2F%2F…") decoded once.
    static QString pageAddress(const QString& url);

    // A new container for the URL (see pageAddress): pushed without animation on the target's
    // navigation stack, else presented from the target in a new navigation controller, animated.
    // Nothing for an empty or non-web URL. A "changehvid" page gives a container that is never shown:
    // it is deleted once control returns to the event loop. Opened for a page's navigation that may
    // not drive the bridge (`trusted` false), its own loads may not either.
    static WebViewController* openWebViewWithURL(const QString& url, platform::ViewController* target,
                                                 bool trusted = true);
    // The web base URL followed by the path ("/…").
    static WebViewController* openWebViewWithApi(const QString& api, platform::ViewController* target);

    // The error text of the phone's URL error code, or nothing outside the three groups.
    static std::optional<QString> errorTextForCode(int code);

    QString URL() const { return m_URL; }
    void setURL(const QString& url) { m_URL = url; }
    bool canBeRootVC() const { return m_canBeRootVC; }
    void setCanBeRootVC(bool can) { m_canBeRootVC = can; }
    bool isFirstRequest() const { return m_isFirstRequest; }
    void setIsFirstRequest(bool first) { m_isFirstRequest = first; }
    QMap<QString, QString> rightBarButtonShareDict() const { return m_rightBarButtonShareDict; }
    // The request and the page that made it, whose function gets the share's result.
    void setRightBarButtonShareDict(const QMap<QString, QString>& dict, const BridgePage& page = {}) {
        m_rightBarButtonShareDict = dict;
        m_rightBarButtonSharePage = page;
    }
    // The last URL startRequestUrl loaded.
    QUrl request() const { return m_request; }
    platform::WebView* webView() const { return m_webView; }
    JSInteractionClass* interaction() const { return m_interaction.get(); }

    // Made on first use and installed as the navigation item's title view; the help tab has none.
    virtual QLabel* titleLabel();

    // Loads URL with the loading overlay (and the ticket cookie for the service's own hosts).
    void startRequestUrl();
    // Back in the page history, else off the navigation stack (animated); a tab's root with no history
    // left goes back to its start page.
    void backURL();

    // A tab's root whose page has moved in place (a form it posted) since its start page loaded.
    bool hasMovedFromStart() const { return m_movedFromStart; }
    // A root that has moved in place loads its start page again; otherwise nothing.
    void returnToStart();
    void configurationUIWebView();

    void JSJSInteractionCallBackToWebViewWithJS(const QString& js) override;

    // Shares with the request the page's "ShareBtn" left in rightBarButtonShareDict.
    void shareButtonPressed();
    // A share request (the bridge's query dictionary): the platforms it allows and the desktop can
    // serve, handed to ShareManager; the result goes to the page function the request named.
    void showShareManagerViewDict(const QMap<QString, QString>& dict, const BridgePage& page);
    // The share client's platform names for the request's "platform" tokens ("QQ|SINA", "ALL").
    static QStringList sharePlatformNames(const QString& platform, bool qqInstalled, bool wechatInstalled);
    // The page's answer to a share: callback("platform",1) for a share handed over, else 0.
    static std::optional<QString> shareResultScript(const QString& callback,
                                                    const platform::ShareClient::Response& response);

    // The entry decision for every navigation of the web view: true when it may load here.
    bool shouldStartLoad(const platform::WebNavigation& navigation);

    // The page on show now, as a later answer names it.
    BridgePage shownPage() const;
    // Whether `page` is still the one on show (the same load of it) and an own https page.
    bool showsPage(const BridgePage& page) const;

protected:
    QWidget* loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // The page a tab's root starts from (and returns to); nothing for other containers.
    virtual QString startPageUrl() const { return {}; }
    // The left bar item of a root: the back item while it has moved from its start, else none.
    virtual void updateRootBackItem();

    virtual void webViewDidStartLoad() {}
    virtual void webViewDidFinishLoad();
    virtual void didFailLoadWithError(const platform::WebLoadError& error);
    // The share client's completion for a request made on `page` that named `callback`.
    void shareDidFinish(const platform::ShareClient::Response& response, const QString& callback,
                        const BridgePage& page);

private:
    bool isSiteUrl(const QString& url) const;
    // A load of this container's own (its first, or a redirect of it) was refused with nothing on
    // show yet: the container goes back to the page before it, or shows the error view.
    void endLoadWithoutPage();
    // An https page of one of the service's own hosts.
    static bool isTrustedInitiator(const QUrl& url);

    QString m_URL;
    bool m_canBeRootVC = false;
    bool m_isFirstRequest = true;
    // Whether this container's own loads may drive the bridge (see openWebViewWithURL).
    bool m_startTrusted = true;
    // Counts the stops made when the screen goes; a page action decided before a stop is dropped.
    quint64 m_stopSerial = 0;
    // Counts startRequestUrl calls: a decision about an older load does not touch a newer one.
    quint64 m_loadSerial = 0;
    // A page (or the error view) has been on show since the container was made.
    bool m_hasShownPage = false;
    bool m_movedFromStart = false;
    QPointer<QLabel> m_titleLabel;
    QMap<QString, QString> m_rightBarButtonShareDict;
    BridgePage m_rightBarButtonSharePage;
    QUrl m_request;
    QPointer<platform::WebView> m_webView;
    std::shared_ptr<JSInteractionClass> m_interaction;
    // The enlarged back target on the shared navigation bar; it goes with this container.
    QPointer<QPushButton> m_barBackButton;
};

} // namespace vexlo
