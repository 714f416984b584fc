#pragma once

#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vexlo {

namespace platform {
class WebView;
}
class WebViewController;

// The document that sent a bridge message, as its container saw it then: an answer reaches that
// document only (the same load of the page, still on show, an own https page).
struct BridgePage {
    quint64 document = 0;
    QUrl url;
};

// The web container's side of the bridge: evaluates a script in its page.
class JSInteractionClassDelegate {
public:
    virtual ~JSInteractionClassDelegate() = default;
    virtual void JSJSInteractionCallBackToWebViewWithJS(const QString& js) = 0;
};

// One examined navigation of a web container: its message parsed, its action run. The container
// owns its last one; the bridge refers back to the container without owning it.
class JSInteractionClass {
public:
    static std::shared_ptr<JSInteractionClass> JSInteractionClassWithController(WebViewController* controller);

    // Fills JSRequestDict ("JSAction" and the first query's items) and urlContentDict.
    QMap<QString, QString> parseURL(const QString& url);

    // The "hvtillwick://" actions this bridge runs, as pages name them (matched without regard to case).
    static QStringList handledActions();

    // A "hvtillwick://" message; the page never loads it.
    void transactionWithURLMessage(const QString& url, platform::WebView* webView, const QString& requestBody);
    // A page of the web site; true when it may load. Its effect runs at once.
    bool transactionWithHTTPSURLMessage(const QString& url, WebViewController* webViewController,
                                        const QString& requesBody, WebViewController* controller);

    // The same split in two: whether the page may load, known at once, and what the path does,
    // for the container to run once the engine has its answer.
    struct Decision {
        bool load = true;
        std::function<void()> effect;
    };
    Decision decideHTTPSURLMessage(const QString& url, WebViewController* webViewController);
    // Whether the page of the web site at `url` is one whose action takes the place of loading it
    // (the home paths, "vrealname", "login", "register").
    static bool pathReplacesLoad(const QString& url);

    void goToFinancing();
    void goToAccount();
    // "ShareBtn": the container keeps the request and shows a share button that uses it.
    void showShareButton(const QMap<QString, QString>& request);
    // "ShareTo": the container keeps the request and shares at once.
    void goToShareView(const QMap<QString, QString>& request);
    static void popToManageMoney();

    // Between the "vrealname" page's first encounter outside the home tab and its second.
    static bool vrealnameFlag();
    static void setVrealnameFlag(bool flag);

    QMap<QString, QString> JSRequestDict;
    std::optional<QJsonObject> urlContentDict;
    QPointer<WebViewController> webVc;
    QPointer<platform::WebView> webview;
    JSInteractionClassDelegate* delegate = nullptr;
    // The page that sent the message this object examines.
    BridgePage askingPage;

private:
    struct Action {
        const char* name;
        void (*run)(JSInteractionClass&);
    };
    // One table both runs the actions and names them, so the list pages are checked against cannot
    // drift from what the bridge does.
    static const std::vector<Action>& actions();

    void goToTab(int index);
    void goBack();
    void logout();
    void modifyPassword();
    // The "callback" member of the "params" object, or nothing.
    QString paramsCallback() const;
    // Evaluates a reply in the page that asked, only while that page is still the one on show.
    static void answer(const QPointer<WebViewController>& container, const BridgePage& page, const QString& script);
    QString action() const;
};

} // namespace vexlo
