/*
 * Runs the web bridge in two ways. A custom-scheme message is stripped of its scheme prefix,
 * parsed by BridgeUrlParser and dispatched by a case-insensitive match against one static action
 * table. A site page's path is instead mapped to a Decision that says whether the page may load
 * and which tab switch or bar button to apply. Each object holds the last parsed request
 * (JSRequestDict, urlContentDict), its container as a guarded pointer and the page that asked;
 * replies go back only through answer, which checks that the asking page is still on show. The
 * vrealname flag is shared by every object, so its two encounters may come through different
 * containers.
 */
#include "JSInteractionClass.h"

#include "AccountViewController.h"
#include "BridgeCallbackScript.h"
#include "BridgeUrlParser.h"
#include "WebTabBarHooks.h"
#include "WebViewController.h"
#include "account/ModifyPasswordApi.h"
#include "base/session/UserInfoModel.h"
#include "base/uikit/KZExtension.h"
#include "platform/core/AppConfig.h"
#include "platform/ui/Images.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/web/WebBridgeScheme.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcWebBridge)
Q_LOGGING_CATEGORY(lcWebBridge, "vexlo.web.bridge")

namespace vexlo {
namespace {

// Shared by every bridge object: it is set on the first vrealname page met outside the home tab
// and cleared on the next, so those encounters alternate between opening the page elsewhere and
// loading it.
bool g_vrealname = false;

const QString kCloseTitle = QStringLiteral("关闭");
constexpr quint32 kBridgeOrange = 0xFFFF6622;

bool is(const QString& action, const char* name) {
    // The engine reads the text after "hvtillwick://" as a host and lowercases it.
    return action.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

} // namespace

std::shared_ptr<JSInteractionClass>
JSInteractionClass::JSInteractionClassWithController(WebViewController* controller) {
    // Only webVc is set here; askingPage and delegate keep their default values.
    auto interaction = std::make_shared<JSInteractionClass>();
    interaction->webVc = controller;
    return interaction;
}

QMap<QString, QString> JSInteractionClass::parseURL(const QString& url) {
    // Both members are replaced on each call, so one message's request never mixes with the
    // previous one; urlContentDict becomes nothing when "params" is absent or is not a JSON
    // object.
    JSRequestDict = BridgeUrlParser::parse(url);
    urlContentDict = BridgeUrlParser::params(JSRequestDict);
    return JSRequestDict;
}

QString JSInteractionClass::action() const {
    return JSRequestDict.value(BridgeUrlParser::actionKey());
}

bool JSInteractionClass::vrealnameFlag() {
    return g_vrealname;
}

void JSInteractionClass::setVrealnameFlag(bool flag) {
    g_vrealname = flag;
}

void JSInteractionClass::transactionWithURLMessage(const QString& url, platform::WebView* webView,
                                                   const QString& requestBody) {
    Q_UNUSED(webView);
    QString message = url;
    // The body joins the query: "a?x=1" with body "y=2" gives "a?x=1&y=2", while "a" with the same
    // body gives "a?y=2".
    if (!requestBody.isEmpty())
        message += (message.contains(QLatin1Char('?')) ? QStringLiteral("&") : QStringLiteral("?")) + requestBody;
    // The scheme prefix is removed wherever it appears and regardless of case, which leaves the
    // action at the front for the parser.
    message.remove(platform::WebBridgeScheme::prefix(), Qt::CaseInsensitive);
    parseURL(message);
    const QString name = action();
    qCDebug(lcWebBridge) << "action" << name;
    // The first table entry whose name matches wins; an action not in the table is dropped without
    // any effect.
    for (const Action& entry : actions()) {
        if (is(name, entry.name)) {
            entry.run(*this);
            return;
        }
    }
}

const std::vector<JSInteractionClass::Action>& JSInteractionClass::actions() {
    // Defined here, in the class's scope, so the entries reach its private effects.
    static const std::vector<Action> kActions = {
        {"financing", [](JSInteractionClass& b) { b.goToFinancing(); }},
        {"account", [](JSInteractionClass& b) { b.goToAccount(); }},
        {"goBack", [](JSInteractionClass& b) { b.goBack(); }},
        {"logout", [](JSInteractionClass& b) { b.logout(); }},
        {"login", [](JSInteractionClass&) { WebTabBarHooks::presentLoginViewController(); }},
        {"jump/login", [](JSInteractionClass&) { WebTabBarHooks::presentLoginViewController(); }},
        {"modifypassword", [](JSInteractionClass& b) { b.modifyPassword(); }},
        {"jump/help",
         [](JSInteractionClass&) { AccountViewController::securityCenterGotoJSAction(QStringLiteral("jump/help")); }},
        {"ShareBtn", [](JSInteractionClass& b) { b.showShareButton(b.JSRequestDict); }},
        {"ShareTo", [](JSInteractionClass& b) { b.goToShareView(b.JSRequestDict); }},
        {"jump/about",
         [](JSInteractionClass&) { AccountViewController::securityCenterGotoJSAction(QStringLiteral("jump/about")); }},
        {"jump/feedback",
         [](JSInteractionClass&) {
             AccountViewController::securityCenterGotoJSAction(QStringLiteral("jump/feedback"));
         }},
        {"jump/pwdManage",
         [](JSInteractionClass&) {
             AccountViewController::securityCenterGotoJSAction(QStringLiteral("jump/pwdManage"));
         }},
        {"register", [](JSInteractionClass&) { AccountViewController::interceptWebViewRegisterRequest(); }},
    };
    return kActions;
}

QStringList JSInteractionClass::handledActions() {
    QStringList names;
    for (const Action& entry : actions())
        names << QLatin1String(entry.name);
    return names;
}

bool JSInteractionClass::transactionWithHTTPSURLMessage(const QString& url, WebViewController* webViewController,
                                                        const QString& requesBody, WebViewController* controller) {
    Q_UNUSED(requesBody);
    Q_UNUSED(controller);
    // The effect runs at once, before the caller learns whether to load, so any navigation it
    // starts comes ahead of the load decision.
    const Decision decision = decideHTTPSURLMessage(url, webViewController);
    if (decision.effect)
        decision.effect();
    return decision.load;
}

namespace {

// The site-path message of a web site URL: the web base + "/" removed, the query kept.
QString siteMessage(const QString& url) {
    // Example: with web base B, "B/help/help-center?nativepage=1" becomes
    // "help/help-center?nativepage=1". Every case-sensitive occurrence of B plus slash in the part
    // before the first "?" is removed, and the later "?" pieces are rejoined as they were.
    const QString base = platform::AppConfig::webBaseUrl() + QLatin1Char('/');
    const QStringList parts = url.split(QLatin1Char('?'));
    QString message = parts.first();
    message.remove(base);
    for (qsizetype i = 1; i < parts.size(); ++i)
        message += QLatin1Char('?') + parts.at(i);
    return message;
}

} // namespace

bool JSInteractionClass::pathReplacesLoad(const QString& url) {
    // These are the paths for which decideHTTPSURLMessage can answer false; the empty entry is the
    // site root, since "B/" gives an empty action. Unlike that method, this check writes no member
    // and leaves the vrealname flag alone.
    static const QStringList kPaths = {QStringLiteral("cfloanmoney/show"),
                                       QStringLiteral("cfregularinvestproduct/list"),
                                       QString(),
                                       QStringLiteral("vrealname"),
                                       QStringLiteral("login"),
                                       QStringLiteral("register")};
    return kPaths.contains(BridgeUrlParser::parse(siteMessage(url)).value(BridgeUrlParser::actionKey()));
}

JSInteractionClass::Decision JSInteractionClass::decideHTTPSURLMessage(const QString& url,
                                                                       WebViewController* webViewController) {
    // Sets this object's JSRequestDict and urlContentDict from the site page's request, the same
    // members the scheme messages fill.
    parseURL(siteMessage(url));
    const QString path = action();
    // Effects run later, so they hold a guarded pointer and do nothing once the container has been
    // destroyed.
    QPointer<WebViewController> container(webViewController);

    // The home paths and the site root switch the app to the home tab instead of loading the page.
    if (path == QLatin1String("cfloanmoney/show") || path == QLatin1String("cfregularinvestproduct/list") ||
        path.isEmpty())
        return {false, [] { WebTabBarHooks::tkTabBarControllerToManageMoneyController(); }};
    if (path == QLatin1String("vrealname")) {
        platform::NavigationController* navigation =
            webViewController ? webViewController->navigationController() : nullptr;
        const platform::ViewController* first =
            navigation && !navigation->viewControllers().isEmpty() ? navigation->viewControllers().first() : nullptr;
        // When met from the home tab's root, the page is not loaded and the account tab is
        // selected; the flag stays as it was.
        if (WebTabBarHooks::isManageMoneyController(first))
            return {false, [] { WebTabBarHooks::tkTabBarControllerToAccountController(); }};
        // First encounter elsewhere: the flag is set and the URL is handed to openWebViewWithURL
        // instead of loading here; the next encounter outside the home tab takes the branch below.
        if (!g_vrealname) {
            g_vrealname = true;
            return {false, [container, url] {
                        if (container)
                            WebViewController::openWebViewWithURL(url, container);
                    }};
        }
        // Second encounter: the flag is cleared and the page loads; the container gets a close
        // button that returns to the home tab, and its left item is replaced by an empty one
        // without an action.
        g_vrealname = false;
        return {true, [container] {
                    if (!container)
                        return;
                    container->rightBarButtomItemWithTitle(kCloseTitle, KZExtension::colorWithInt(kBridgeOrange),
                                                           [] { JSInteractionClass::popToManageMoney(); });
                    container->leftBarButtomItemWithTitle(QString(), nullptr);
                }};
    }
    // The help and asset pages load and also switch to their own tabs.
    if (path == QLatin1String("help/help-center"))
        return {true, [] { WebTabBarHooks::tkTabBarControllerToHelpViewController(); }};
    if (path == QLatin1String("cfconsumeraccount/showzichan"))
        return {true, [] { WebTabBarHooks::tkTabBarControllerToAccountController(); }};
    // The recharge page loads with a close button that pops this container back, provided the
    // container still exists when the button is tapped.
    if (path == QLatin1String("cfconsumeraccount/recharge")) {
        return {true, [container] {
                    if (!container)
                        return;
                    container->rightBarButtomItemWithTitle(kCloseTitle, KZExtension::colorWithInt(kBridgeOrange),
                                                           [container] {
                                                               if (container)
                                                                   container->popBack();
                                                           });
                }};
    }
    // Both bar items pop the container; the left one gets an empty image and the right one an
    // empty title.
    if (path == QLatin1String("changehvid")) {
        return {true, [container] {
                    if (!container)
                        return;
                    const auto pop = [container] {
                        if (container)
                            container->popBack();
                    };
                    container->leftBarButtomItemWithImage(QPixmap(), pop);
                    container->rightBarButtomItemWithTitle(QString(), pop);
                }};
    }
    // Login and registration are never loaded as pages; the native screens are shown in their
    // place.
    if (path == QLatin1String("login"))
        return {false, [] { WebTabBarHooks::presentLoginViewController(); }};
    if (path == QLatin1String("register"))
        return {false, [] { AccountViewController::interceptWebViewRegisterRequest(); }};
    // Any other site path loads with no effect, meaning an empty std::function, which callers test
    // before running.
    return {true, {}};
}

void JSInteractionClass::goToTab(int index) {
    platform::TabBarController* tabs = WebTabBarHooks::tabBarController();
    if (!tabs)
        return;
    // Pops the selected tab's stack to its root without animation. It runs before the switch for
    // the tab being left and after it for the tab chosen, so both tabs end up at their roots.
    const auto popSelected = [tabs] {
        if (auto* navigation = qobject_cast<platform::NavigationController*>(tabs->selectedViewController()))
            navigation->popToRootViewController(false);
    };
    popSelected();
    tabs->setSelectedIndex(index);
    popSelected();
}

void JSInteractionClass::goToFinancing() {
    goToTab(0);
}

void JSInteractionClass::goToAccount() {
    // Tab 1 is the account tab; when its root is an AccountViewController, it reloads the asset
    // page as on a first load.
    goToTab(1);
    platform::TabBarController* tabs = WebTabBarHooks::tabBarController();
    if (!tabs || tabs->viewControllers().size() < 2)
        return;
    auto* navigation = qobject_cast<platform::NavigationController*>(tabs->viewControllers().at(1));
    if (!navigation || navigation->viewControllers().isEmpty())
        return;
    if (auto* account = qobject_cast<AccountViewController*>(navigation->viewControllers().first()))
        account->resetUrl();
}

void JSInteractionClass::showShareButton(const QMap<QString, QString>& request) {
    if (!webVc)
        return;
    // The whole parsed dictionary is kept together with the page that asked, so a later tap shares
    // on behalf of that page.
    webVc->setRightBarButtonShareDict(request, askingPage);
    QPointer<WebViewController> container = webVc;
    // The button holds a guarded pointer, so a tap after the container is gone does nothing.
    webVc->rightBarButtomItemWithImage(platform::Images::named(QStringLiteral("share_icon.png")), [container] {
        if (container)
            container->shareButtonPressed();
    });
}

void JSInteractionClass::goToShareView(const QMap<QString, QString>& request) {
    if (!webVc)
        return;
    webVc->setRightBarButtonShareDict(request, askingPage);
    // Shares at once, using the same request and page the share button would use.
    webVc->showShareManagerViewDict(request, askingPage);
}

void JSInteractionClass::popToManageMoney() {
    WebTabBarHooks::tkTabBarControllerToManageMoneyController();
}

void JSInteractionClass::goBack() {
    if (!webVc)
        return;
    platform::NavigationController* navigation = webVc->navigationController();
    if (!navigation)
        return;
    const QList<platform::ViewController*> stack = navigation->viewControllers();
    // With only the root on the stack, there is nothing to go back to.
    if (stack.size() < 2)
        return;
    // Popping to the second-from-top controller removes exactly the top one, with animation.
    navigation->popToViewController(stack.at(stack.size() - 2), true);
}

void JSInteractionClass::logout() {
    // Login data and cookies are cleared before any reply, whatever the callback holds.
    UserInfoModel::clearUserLoginInfoPPUAndCookie();
    QString callback;
    if (urlContentDict) {
        const QJsonValue value = urlContentDict->value(QStringLiteral("callback"));
        if (value.isString())
            callback = value.toString();
    }
    // Only a string callback that passes the identifier check yields a script; an empty or refused
    // callback sends the app to the home tab instead of answering.
    const std::optional<QString> script = callback.isEmpty() ? std::nullopt : BridgeCallbackScript::call(callback);
    if (callback.isEmpty() || !script) {
        if (!callback.isEmpty())
            qCWarning(lcWebBridge) << "callback refused: not a function name";
        WebTabBarHooks::tkTabBarControllerToManageMoneyController();
        return;
    }
    // The answer goes to the page recorded as asking, before the tab change.
    answer(webVc, askingPage, *script);
    WebTabBarHooks::popToAccountMoneyController();
}

void JSInteractionClass::answer(const QPointer<WebViewController>& container, const BridgePage& page,
                                const QString& script) {
    if (!container)
        return;
    // The container judges whether the recorded page is still the one displayed; a reply meant for
    // a page that has since been replaced is dropped.
    if (!container->showsPage(page)) {
        qCInfo(lcWebBridge) << "answer dropped: the page that asked is no longer on show";
        return;
    }
    container->JSJSInteractionCallBackToWebViewWithJS(script);
}

QString JSInteractionClass::paramsCallback() const {
    if (!urlContentDict)
        return {};
    const QJsonValue value = urlContentDict->value(QStringLiteral("callback"));
    // A callback that is not a string, such as a number, counts as none.
    return value.isString() ? value.toString() : QString();
}

void JSInteractionClass::modifyPassword() {
    const QString callback = paramsCallback();
    auto api = BaseApi::create<ModifyPasswordApi>();
    // The answer (it carries the user's phone number) goes to the page that asked, and only while
    // that page is still on show.
    const QPointer<WebViewController> container = webVc;
    const BridgePage page = askingPage;
    BaseApi* raw = api.get();
    // The reply runs when the request ends, so it captures copies of the container pointer, the
    // page and the callback rather than reading members that a later message may overwrite.
    const auto reply = [container, page, callback, raw] {
        if (!container || callback.isEmpty())
            return;
        // The API's JSON text becomes one argument, written as a JSON literal: callback "app.done"
        // gives "app.done({…})".
        if (const std::optional<QString> script = BridgeCallbackScript::call(callback, {raw->jsonString()}))
            answer(container, page, *script);
        else
            qCWarning(lcWebBridge) << "callback refused: not a function name";
    };
    // The same reply runs whether the request succeeds or fails; the value or error passed in is
    // ignored.
    api->finishBlock(
        nullptr, [reply](const QVariant&) { reply(); }, [reply](const QString&) { reply(); }, nullptr);
    // The request is bound to the container only while the container still exists.
    if (container)
        api->bindTo(container);
    api->startRequest();
}

} // namespace vexlo
