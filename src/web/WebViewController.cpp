#include "WebViewController.h"

#include "BridgeCallbackScript.h"
#include "BridgeUrlParser.h"
#include "base/models/JsonRead.h"
#include "base/models/KZExtensionString.h"
#include "base/session/UserInfoModel.h"
#include "base/uikit/KZExtension.h"
#include "base/uikit/NetworkErrorView.h"
#include "base/uikit/ShowTipManager.h"
#include "platform/core/AppConfig.h"
#include "platform/core/Defaults.h"
#include "platform/core/MainQueue.h"
#include "platform/ui/AppWindow.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Images.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/web/WebBridgeScheme.h"
#include "share/ShareManager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcWebContainer)
Q_LOGGING_CATEGORY(lcWebContainer, "vexlo.web.container")

namespace vexlo {
namespace {

constexpr int kTitleWidth = 200;
constexpr int kTitleHeight = 30;
constexpr int kWebTitleFontSize = 17;
constexpr int kBarBackWidth = 100;
constexpr int kBarBackHeight = 64;
constexpr qint64 kPageTimeoutMs = 300'000;
const char kBackImage[] = "mm_icon_navigation_back";
constexpr int kRefusedLoadRecheckMs = 100;

bool isWebUrl(const QUrl& url) {
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

bool inRange(int code, int low, int high) {
    return code >= low && code <= high;
}

} // namespace

const QString WebViewController::kErrorTextGroupA = QStringLiteral("发生错误啦,Vexmund正在努力解决");
const QString WebViewController::kErrorTextGroupB = QStringLiteral("无法连接网络设置，请检查网络");
const QString WebViewController::kErrorTextGroupC = QStringLiteral("出了点小问题,Vexmund正在努力解决");

WebViewController::WebViewController(QObject* parent) : platform::ViewController(parent) {}

WebViewController::~WebViewController() {
    if (m_barBackButton)
        delete m_barBackButton.data();
    // The view may outlive this container for a moment: nothing of it asks here any more.
    if (m_webView)
        m_webView->setNavigationDecider([](const platform::WebNavigation&) { return false; });
    // No response of this page outlives it: the engine keeps no HTTP cache (see the engine module).
}

QString WebViewController::pageAddress(const QString& url) {
    // Decoding a whole address would turn its query's "%26" into a separator and "%2B" into a space.
    if (url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ||
        url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
        return url;
    return QString::fromUtf8(QByteArray::fromPercentEncoding(url.toUtf8()));
}

WebViewController* WebViewController::openWebViewWithURL(const QString& url, platform::ViewController* target,
                                                         bool trusted) {
    if (url.isEmpty())
        return nullptr;
    const QString decoded = pageAddress(url);
    if (!isWebUrl(QUrl(decoded))) {
        qCWarning(lcWebContainer) << "not opened, not a web address";
        return nullptr;
    }
    auto* container = new WebViewController;
    container->setURL(decoded);
    container->m_startTrusted = trusted;

    QString message = decoded;
    message.remove(platform::AppConfig::webBaseUrl() + QLatin1Char('/'));
    if (BridgeUrlParser::parse(message).value(BridgeUrlParser::actionKey()) == QLatin1String("changehvid")) {
        container->deleteLater();
        return container;
    }
    if (target && target->navigationController()) {
        target->navigationController()->pushViewController(container, false);
    } else if (target) {
        target->presentViewController(new platform::NavigationController(container), true);
    } else {
        container->deleteLater();
    }
    return container;
}

WebViewController* WebViewController::openWebViewWithApi(const QString& api, platform::ViewController* target) {
    return openWebViewWithURL(platform::AppConfig::webBaseUrl() + api, target);
}

std::optional<QString> WebViewController::errorTextForCode(int code) {
    if (inRange(code, -1022, -1012) || inRange(code, -997, -995) || inRange(code, -1103, -1100) ||
        inRange(code, -1206, -1200) || code == -2000 || inRange(code, -3007, -3000))
        return kErrorTextGroupA;
    if (code == -1011 || code == -1009 || code == -1004 || code == -1003 || code == -1001 || code == -1000 ||
        code == -999 || code == -1)
        return kErrorTextGroupB;
    if (code == -1010 || code == -1008 || code == -1007 || code == -1006 || code == -1005 || code == -1002)
        return kErrorTextGroupC;
    return std::nullopt;
}

QWidget* WebViewController::loadView() {
    auto* root = new QWidget;
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* webView = new platform::WebView(root);
    layout->addWidget(webView);
    m_webView = webView;

    webView->setNavigationDecider(
        [this](const platform::WebNavigation& navigation) { return shouldStartLoad(navigation); });
    connect(webView, &platform::WebView::loadStarted, this, [this] { webViewDidStartLoad(); });
    connect(webView, &platform::WebView::loadFinished, this, [this] { webViewDidFinishLoad(); });
    connect(webView, &platform::WebView::loadFailed, this,
            [this](const platform::WebLoadError& error) { didFailLoadWithError(error); });
    // A refused navigation of the top frame never loads and is never reported as failed: the page
    // before it stays, and so must not stay behind the loading overlay.
    connect(webView, &platform::WebView::navigationDecided, this, [this](const QUrl&, bool isMainFrame, bool accepted) {
        if (isMainFrame && !accepted)
            ShowTipManager::hideLoadingAsynInCurrentView(view());
    });
    return root;
}

void WebViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    m_webView->setPageBackgroundColor(KZExtension::colorWithInt(kScrollBackgroundColor));
    m_isFirstRequest = true;
    if (QLabel* label = titleLabel())
        label->hide();
    if (!isFirstInNavigationStack()) {
        QPointer<WebViewController> self(this);
        if (platform::NavigationController* navigation = navigationController()) {
            // A wider back target over the bar's left end; it only ever reaches this container and
            // is gone with it, so the bar's items keep working for the containers below.
            auto* button = new QPushButton(navigation->navigationBar());
            button->setFlat(true);
            button->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
            button->setGeometry(0, 0, kBarBackWidth, kBarBackHeight);
            button->setFocusPolicy(Qt::NoFocus);
            connect(button, &QPushButton::clicked, this, [self] {
                if (self)
                    self->backURL();
            });
            m_barBackButton = button;
        }
        backBarButtomItemWithSelector([self] {
            if (self)
                self->backURL();
        });
    }
    configurationUIWebView();
    startRequestUrl();
}

void WebViewController::configurationUIWebView() {
    m_webView->setHorizontalScrollLocked(true);
    m_webView->setScrollIndicatorsShown(false);
}

QLabel* WebViewController::titleLabel() {
    if (!m_titleLabel) {
        auto* label = new QLabel;
        label->setTextFormat(Qt::PlainText);
        label->setFixedSize(kTitleWidth, kTitleHeight);
        QFont font = label->font();
        font.setPixelSize(kWebTitleFontSize);
        label->setFont(font);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, KZExtension::colorWithInt(0xFF000000));
        label->setPalette(palette);
        label->setAlignment(Qt::AlignCenter);
        m_titleLabel = label;
        navigationItem()->setTitleView(label);
    }
    return m_titleLabel;
}

void WebViewController::startRequestUrl() {
    if (m_URL.isEmpty() || !m_webView)
        return;
    const QUrl url(m_URL);
    if (!isWebUrl(url)) {
        qCWarning(lcWebContainer) << "not loaded, not a web address";
        return;
    }
    ShowTipManager::hideLoadingAsynInCurrentView(view());
    ShowTipManager::showLoadingAsynInCurrentView(view());
    ++m_loadSerial;
    if (m_movedFromStart && m_URL == startPageUrl()) {
        m_movedFromStart = false;
        updateRootBackItem();
    }
    m_request = url;
    QList<std::pair<QByteArray, QByteArray>> headers;
    if (const std::optional<QByteArray> cookie = UserInfoModel::setUserPPuAndCookieForUrl(url))
        headers.append({QByteArrayLiteral("Cookie"), *cookie});
    m_webView->load(url, headers, kPageTimeoutMs);
}

void WebViewController::backURL() {
    ShowTipManager::hideLoadingAsynInCurrentView(view());
    if (m_webView && m_webView->canGoBack()) {
        m_webView->goBack();
    } else if (isFirstInNavigationStack()) {
        returnToStart();
    } else if (platform::NavigationController* navigation = navigationController()) {
        if (navigation->topViewController() == this)
            navigation->popViewController(true);
    }
}

void WebViewController::returnToStart() {
    const QString start = startPageUrl();
    if (start.isEmpty() || !m_movedFromStart)
        return;
    m_URL = start;
    m_isFirstRequest = true;
    startRequestUrl();
}

void WebViewController::updateRootBackItem() {
    if (!isFirstInNavigationStack())
        return;
    if (!m_movedFromStart) {
        navigationItem()->setLeftBarButtonItem(nullptr);
        return;
    }
    // A root that left its start page in place: the way back is its history, then its start page.
    QPointer<WebViewController> self(this);
    leftBarButtomItemWithImage(platform::Images::named(QLatin1String(kBackImage)), [self] {
        if (self)
            self->backURL();
    });
}

void WebViewController::endLoadWithoutPage() {
    QPointer<WebViewController> self(this);
    platform::MainQueue::post(
        [self, serial = m_loadSerial] {
            if (!self || self->m_hasShownPage || self->m_loadSerial != serial)
                return;
            // A document may still be loading (a script of it navigated while it loads): it ends
            // with its page or its error view. Otherwise the engine is about to stop the refused load.
            if (self->m_webView && self->m_webView->isLoading()) {
                QTimer::singleShot(kRefusedLoadRecheckMs, self.data(), [self, serial] {
                    if (self && self->m_loadSerial == serial)
                        self->endLoadWithoutPage();
                });
                return;
            }
            ShowTipManager::hideLoadingAsynInCurrentView(self->view());
            platform::NavigationController* navigation = self->navigationController();
            if (!navigation)
                return; // already off its stack (a tab switch the page's action made)
            if (!self->isFirstInNavigationStack()) {
                // Back to the page before it; a container already covered by the one its load opened
                // leaves the stack beneath it.
                if (navigation->topViewController() == self) {
                    navigation->popViewController(false);
                } else {
                    QList<platform::ViewController*> stack = navigation->viewControllers();
                    stack.removeAll(self.data());
                    navigation->setViewControllers(stack, false);
                }
                return;
            }
            // A root or a presented page keeps its place: the error view offers the load again.
            self->m_hasShownPage = true;
            QPointer<WebViewController> reload = self;
            NetworkErrorView::showNetworkErrorViewInView(self->view(), kErrorTextGroupA, [reload] {
                if (reload)
                    reload->startRequestUrl();
            });
        },
        this);
}

void WebViewController::viewWillAppear(bool animated) {
    platform::ViewController::viewWillAppear(animated);
    if (m_barBackButton) {
        m_barBackButton->show();
        m_barBackButton->raise();
    }
}

void WebViewController::viewDidAppear(bool animated) {
    platform::ViewController::viewDidAppear(animated);
    if (QLabel* label = titleLabel())
        label->show();
}

void WebViewController::viewWillDisappear(bool animated) {
    ShowTipManager::hideLoadingAsynInCurrentView(view());
    if (QWidget* window = platform::AppWindow::keyWindow())
        ShowTipManager::hideLoadingAsynInCurrentView(window);
    if (m_barBackButton)
        m_barBackButton->hide();
    platform::ViewController::viewWillDisappear(animated);
    ++m_stopSerial;
    if (m_webView)
        m_webView->stopLoading();
}

void WebViewController::viewDidDisappear(bool animated) {
    platform::ViewController::viewDidDisappear(animated);
    // A share button set by the page is gone when the container shows again.
    navigationItem()->setRightBarButtonItem(nullptr);
}

void WebViewController::webViewDidFinishLoad() {
    QPointer<WebViewController> self(this);
    m_webView->evaluateJavaScript(QStringLiteral("document.title"), [self](const QVariant& title) {
        if (self && self->titleLabel())
            self->titleLabel()->setText(title.toString());
    });
    const bool wasFirst = std::exchange(m_isFirstRequest, false);
    m_hasShownPage = true;
    const QString start = startPageUrl();
    if (!start.isEmpty() && isFirstInNavigationStack()) {
        m_movedFromStart = !wasFirst && m_webView->url().adjusted(QUrl::RemoveFragment) != QUrl(start);
        updateRootBackItem();
    }
    ShowTipManager::hideLoadingAsynInCurrentView(view());
    // The phone's web cache settings, kept as the service's other clients expect to find them.
    platform::Defaults::setNumber(QStringLiteral("WebKitCacheModelPreferenceKey"), 0);
    platform::Defaults::setBool(QStringLiteral("WebKitDiskImageCacheEnabled"), false);
    platform::Defaults::setBool(QStringLiteral("WebKitOfflineWebApplicationCacheEnabled"), false);
    NetworkErrorView::hideNetworkErrorViewInView(view());
}

void WebViewController::didFailLoadWithError(const platform::WebLoadError& error) {
    ShowTipManager::hideLoadingAsynInCurrentView(view());
    // A load cut short by a newer one ends with that one. Cut short by leaving (something covered
    // the container) it shows its error view, so the page can be asked for again.
    if (error.code == platform::WebView::kCancelled && m_webView && m_webView->isLoading())
        return;
    const std::optional<QString> text = errorTextForCode(error.code);
    if (!text) {
        m_isFirstRequest = false;
        return;
    }
    if (error.localizedDescription.isEmpty())
        return;
    m_hasShownPage = true;
    QPointer<WebViewController> self(this);
    NetworkErrorView::showNetworkErrorViewInView(view(), *text, [self] {
        if (self)
            self->startRequestUrl();
    });
}

void WebViewController::JSJSInteractionCallBackToWebViewWithJS(const QString& js) {
    if (m_webView)
        m_webView->evaluateJavaScript(js);
}

void WebViewController::shareButtonPressed() {
    showShareManagerViewDict(m_rightBarButtonShareDict, m_rightBarButtonSharePage);
}

BridgePage WebViewController::shownPage() const {
    if (!m_webView)
        return {};
    return {m_webView->documentSerial(), m_webView->url()};
}

bool WebViewController::showsPage(const BridgePage& page) const {
    if (!m_webView || page.url.isEmpty())
        return false;
    const BridgePage now = shownPage();
    return now.document == page.document && now.url == page.url && isTrustedInitiator(now.url);
}

QStringList WebViewController::sharePlatformNames(const QString& platform, bool qqInstalled, bool wechatInstalled) {
    const QStringList tokens = platform.split(QLatin1Char('|'));
    QStringList names;
    if (tokens.contains(QLatin1String("ALL"))) {
        if (qqInstalled)
            names << QStringLiteral("qq");
        names << QStringLiteral("sina");
        if (wechatInstalled)
            names << QStringLiteral("wxtimeline") << QStringLiteral("wxsession");
        return names;
    }
    for (const QString& token : tokens) {
        if (token == u"QQ" && qqInstalled)
            names << QStringLiteral("qq");
        else if (token == u"SINA")
            names << QStringLiteral("sina");
        else if (token == u"WEIXIN" && wechatInstalled)
            names << QStringLiteral("wxsession");
        else if (token == u"WEIXIN_CIRCLE" && wechatInstalled)
            names << QStringLiteral("wxtimeline");
    }
    return names;
}

void WebViewController::showShareManagerViewDict(const QMap<QString, QString>& dict, const BridgePage& page) {
    QJsonObject content;
    if (const std::optional<QJsonValue> parsed = KZExtension::dictionaryWithJsonString(
            KZExtension::URLDecodedString(dict.value(QStringLiteral("shareContent")))))
        content = parsed->toObject();
    const auto member = [&content](const char* key) {
        return JsonRead::text(content, QLatin1String(key)).value_or(QString());
    };
    const QStringList names =
        sharePlatformNames(KZExtension::URLDecodedString(dict.value(QStringLiteral("platform"))),
                           platform::ShareClient::isQQInstalled(), platform::ShareClient::isWXAppInstalled());
    // The answer goes to the function this request named, on the page that asked, and only while
    // both are still there.
    const QString callback = KZExtension::URLDecodedString(dict.value(QStringLiteral("callback")));
    QPointer<WebViewController> self(this);
    ShareManager::defaultManager()->showSheetViewInTarget(
        this, member("detailTitle"), member("imageUrl"), member("url"), member("title"), names, {},
        [self, callback, page](const platform::ShareClient::Response& response) {
            if (self)
                self->shareDidFinish(response, callback, page);
        });
}

std::optional<QString> WebViewController::shareResultScript(const QString& callback,
                                                            const platform::ShareClient::Response& response) {
    if (!BridgeCallbackScript::isCallbackName(callback))
        return std::nullopt;
    // The first platform of the answer; a cancelled share answers with none.
    const QString platform = response.data.isEmpty() ? QString() : response.data.firstKey();
    const QString result =
        response.responseCode == platform::ShareClient::kSuccess ? QStringLiteral("1") : QStringLiteral("0");
    // The name as a JSON string literal: ["sina"] without its brackets.
    const QString quoted =
        QString::fromUtf8(QJsonDocument(QJsonArray{platform}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    return callback + QLatin1Char('(') + quoted + QLatin1Char(',') + result + QLatin1Char(')');
}

void WebViewController::shareDidFinish(const platform::ShareClient::Response& response, const QString& callback,
                                       const BridgePage& page) {
    const std::optional<QString> script = shareResultScript(callback, response);
    if (!script) {
        qCInfo(lcWebContainer) << "share answered nobody: no usable callback name";
        return;
    }
    if (!showsPage(page)) {
        qCInfo(lcWebContainer) << "share answered nobody: the page has gone";
        return;
    }
    JSJSInteractionCallBackToWebViewWithJS(*script);
}

bool WebViewController::isSiteUrl(const QString& url) const {
    const QString base = platform::AppConfig::webBaseUrl();
    if (!url.startsWith(base))
        return false;
    // "https://www.host:8443.elsewhere/" begins with the base text too.
    return url.size() == base.size() || QStringLiteral("/?#").contains(url.at(base.size()));
}

bool WebViewController::isTrustedInitiator(const QUrl& url) {
    return url.scheme() == QLatin1String("https") && platform::AppConfig::isOwnHost(url.host());
}

bool WebViewController::shouldStartLoad(const platform::WebNavigation& navigation) {
    // The application's own loads are decided on the address it asked for: the engine reports the
    // bare web base with a "/", which would read as the site's root.
    const QUrl asked = navigation.byApplication && navigation.type == platform::WebNavigationType::Typed &&
                               navigation.requestedUrl.isValid()
                           ? navigation.requestedUrl
                           : navigation.url;
    const QString url = asked.toString(QUrl::FullyEncoded);
    const bool bridge = url.startsWith(platform::WebBridgeScheme::prefix(), Qt::CaseInsensitive);
    const bool site = isSiteUrl(url);

    // The trust protects what the bridge does, not what loads: the application itself (unless this
    // container was opened for a page's navigation that had none), or an own https document that
    // started it on an own https page on top (the engine names the sender), through own redirects.
    const bool ownInitiators = !navigation.initiators.isEmpty() &&
                               std::all_of(navigation.initiators.cbegin(), navigation.initiators.cend(),
                                           [](const QUrl& initiator) { return isTrustedInitiator(initiator); });
    bool trusted = ownInitiators;
    if (navigation.byApplication)
        trusted = m_startTrusted || navigation.type != platform::WebNavigationType::Typed;
    else if (navigation.chainByApplication)
        trusted = m_startTrusted && ownInitiators;
    // A load of the container's own (its first, or a redirect of it) that goes no further leaves
    // nothing on show unless the container deals with it.
    const auto refuse = [this, &navigation] {
        if (navigation.isMainFrame && !m_hasShownPage &&
            (navigation.byApplication || navigation.type == platform::WebNavigationType::Redirect))
            endLoadWithoutPage();
        return false;
    };
    // An outside document (a frame on an own page) may move its own frame only: the page stays.
    if (navigation.isMainFrame && !navigation.byApplication && !navigation.chainByApplication &&
        navigation.type != platform::WebNavigationType::Redirect && isTrustedInitiator(navigation.topDocument) &&
        !isTrustedInitiator(navigation.initiator)) {
        qCInfo(lcWebContainer) << "refused: an outside document would replace the page";
        return false;
    }
    if (!bridge && (!site || !navigation.isMainFrame))
        return true;
    if (!bridge && url.contains(QLatin1String("backscript?")))
        return true;
    // A page of the site loads whoever asked for it, as a plain page: the site's actions do not run
    // (those that take the place of the page refuse it).
    if (!trusted && (bridge || JSInteractionClass::pathReplacesLoad(url))) {
        qCInfo(lcWebContainer) << "bridge refused for a page outside the service";
        return refuse();
    }
    QPointer<WebViewController> self(this);
    if (trusted) {
        const std::shared_ptr<JSInteractionClass> interaction =
            JSInteractionClass::JSInteractionClassWithController(this);
        interaction->delegate = this;
        interaction->webview = m_webView;
        interaction->askingPage = shownPage();
        m_interaction = interaction;

        // Actions run once the engine has its answer: they may pop or free this container.
        if (bridge) {
            platform::MainQueue::post(
                [self, interaction, url] {
                    if (self)
                        interaction->transactionWithURLMessage(url, interaction->webview, QString());
                },
                this);
            return refuse();
        }
        const JSInteractionClass::Decision decision = interaction->decideHTTPSURLMessage(url, this);
        if (decision.effect) {
            // A load stopped because its screen went (another tab chosen, a page pushed over it) takes
            // its action along: the account tab's own reload would otherwise switch tabs and pop the
            // stacks under the user once the engine, late on a busy machine, gets to it.
            platform::MainQueue::post(
                [self, effect = decision.effect, serial = m_stopSerial] {
                    if (self && self->m_stopSerial == serial)
                        effect();
                },
                this);
        }
        if (!decision.load)
            return refuse();
    }
    m_URL = url;
    // Root containers open every further page of the site a page asks for in a new container. A form
    // submission stays: the engine tells neither its method nor its body here, and a POST's data
    // must reach the server; the root then shows a way back to its start page.
    // A page's own reload or move through its history stays in place too; the engine reports a
    // script's reload as a navigation to the address on show.
    const bool reloadsPage =
        navigation.type == platform::WebNavigationType::Reload ||
        (navigation.isMainFrame && !navigation.topDocument.isEmpty() &&
         navigation.url.adjusted(QUrl::RemoveFragment) == navigation.topDocument.adjusted(QUrl::RemoveFragment));
    if (!m_isFirstRequest && isFirstInNavigationStack() && m_canBeRootVC && !navigation.byApplication &&
        navigation.type != platform::WebNavigationType::FormSubmitted && !reloadsPage &&
        navigation.type != platform::WebNavigationType::BackForward) {
        platform::MainQueue::post(
            [self, url, trusted] {
                if (self)
                    openWebViewWithURL(url, self, trusted);
            },
            this);
        return refuse();
    }
    return true;
}

} // namespace vexlo
