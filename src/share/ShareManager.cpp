/*
 * Registers the share client with the build's keys, then builds and presents one share sheet at a
 * time. The configure step runs once at launch, and defaultManager returns a single instance for
 * the process. showSheetViewInTarget turns the share fields into entries keyed by platform name.
 * QQ and both WeChat targets get the same content. The microblog entry gets one combined text
 * instead. Image and link addresses pass through webAddress, so anything other than an http(s)
 * address with a host becomes an empty QUrl.
 */
#include "ShareManager.h"

#include "platform/core/AppConfig.h"
#include "platform/ui/ViewController.h"

#include <vexlo/Settings.h>

namespace vexlo {
namespace {

// The length is passed explicitly, so the view need not end in a null character.
QString shareSetting(std::string_view value) {
    return QString::fromUtf8(value.data(), qsizetype(value.size()));
}

const QString kQQ = QStringLiteral("qq");
const QString kSina = QStringLiteral("sina");
const QString kWxSession = QStringLiteral("wxsession");
const QString kWxTimeline = QStringLiteral("wxtimeline");

} // namespace

void ShareManager::configurationShareWithLaunchOptions(const QVariantMap& launchOptions) {
    Q_UNUSED(launchOptions)
    const QString redirect = platform::AppConfig::webBaseUrl();
    // All three platform registrations use the web base address as their redirect.
    platform::ShareClient::setAppKey(shareSetting(settings::kServiceAppKey));
    platform::ShareClient::setWeiboAppKey(shareSetting(settings::kWeiboAppId), shareSetting(settings::kWeiboAppSecret),
                                          redirect);
    platform::ShareClient::setQQAppId(shareSetting(settings::kQQAppId), shareSetting(settings::kQQAppSecret), redirect);
    platform::ShareClient::setWXAppId(shareSetting(settings::kWechatAppId), shareSetting(settings::kWechatAppSecret),
                                      redirect);
}

ShareManager* ShareManager::defaultManager() {
    // A function-local static, built on the first call and kept until the process exits.
    static ShareManager manager;
    return &manager;
}

QUrl ShareManager::webAddress(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return {};
    return url;
}

QMap<QString, platform::ShareClient::Content> ShareManager::entries(const QString& shareText, const QString& shareImage,
                                                                    const QString& shareUrl,
                                                                    const QString& shareTitle) {
    platform::ShareClient::Content app;
    app.title = shareTitle;
    // An empty text leaves the content's text at its default.
    if (!shareText.isEmpty())
        app.text = shareText;
    // Only an image by web address is shared: no file or data address is ever read.
    app.image = webAddress(shareImage);
    app.link = webAddress(shareUrl);

    platform::ShareClient::Content weibo = app;
    // For example, title "T", text "x" and no valid link give "T x " (a trailing space).
    weibo.text = QStringLiteral("%1 %2 %3").arg(shareTitle, shareText, app.link.toString());

    QMap<QString, platform::ShareClient::Content> map;
    map.insert(kQQ, app);
    map.insert(kWxSession, app);
    map.insert(kWxTimeline, app);
    map.insert(kSina, weibo);
    return map;
}

void ShareManager::showSheetViewInTarget(platform::ViewController* target, const QString& shareText,
                                         const QString& shareImage, const QString& shareUrl, const QString& shareTitle,
                                         const QStringList& shareToSnsNames, CallBackBlock callBackBlock,
                                         platform::ShareClient::Completion completion) {
    // Each call replaces the callback kept from the previous request.
    m_callBackBlock = std::move(callBackBlock);
    platform::ShareClient::presentSheet(target ? target->view() : nullptr, shareToSnsNames,
                                        entries(shareText, shareImage, shareUrl, shareTitle), std::move(completion));
}

} // namespace vexlo
