/*
 * Shares content from a sheet of platform buttons laid over a window. Settings and install flags
 * live in one function-local static: the setters fill it, and weiboShareUrl and the install checks
 * read it. g_sheet tracks the single sheet that may be up. presentSheet builds the sheet, and a
 * platform button closes it and calls share. share opens the web share page through UrlOpener for
 * "sina" only and answers with the outcome; every other platform answers failed at once.
 * Cancelling closes the sheet and answers cancelled.
 */
#include "ShareClient.h"

#include "FocusTrap.h"

#include "UrlOpener.h"
#include "platform/core/AppConfig.h"

#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QVBoxLayout>

Q_DECLARE_LOGGING_CATEGORY(lcShare)
Q_LOGGING_CATEGORY(lcShare, "vexlo.platform.share")

namespace vexlo::platform {
namespace {

// Process-wide settings, written by the static setters and read by weiboShareUrl and the install
// checks.
struct Keys {
    QString appKey;
    QString weiboKey;
    QString weiboSecret; // kept for the handler's registration; never sent by the web share page
    QString redirect;
    bool qqInstalled = false;
    bool wechatInstalled = false;
};

// As a function-local static it is built on first use and shared by every caller.
Keys& keys() {
    static Keys k;
    return k;
}

// A guarded pointer to the sheet on show; it turns null by itself once the sheet is destroyed.
// presentSheet checks it to refuse a second sheet.
QPointer<QWidget> g_sheet;

// The button label for a platform key; an unknown key is shown as given.
QString displayName(const QString& platform) {
    if (platform == u"qq")
        return QStringLiteral("QQ");
    if (platform == u"sina")
        return QStringLiteral("新浪微博");
    if (platform == u"wxsession")
        return QStringLiteral("微信好友");
    if (platform == u"wxtimeline")
        return QStringLiteral("微信朋友圈");
    return platform;
}

// Where the share goes once the user picked a platform; the answer comes later, when the desktop
// has taken the page or not.
void share(const QString& platform, const ShareClient::Content& content, ShareClient::Completion answer) {
    QVariantMap data;
    // Whatever the outcome, the data dictionary holds the platform name as its only key, with a
    // null value.
    data.insert(platform, QVariant());
    if (platform == u"sina") {
        // Success here means only that the desktop took the page address, not that anything was
        // posted.
        UrlOpener::open(ShareClient::weiboShareUrl(content.text, content),
                        [answer = std::move(answer), data](bool opened) {
                            answer({opened ? ShareClient::kSuccess : ShareClient::kFailed, data});
                        });
        return;
    }
    qCInfo(lcShare) << "no" << platform << "client on this desktop";
    answer({ShareClient::kFailed, data});
}

} // namespace

void ShareClient::setAppKey(const QString& appKey) {
    keys().appKey = appKey;
}

void ShareClient::setWeiboAppKey(const QString& appKey, const QString& appSecret, const QString& redirectUrl) {
    keys().weiboKey = appKey;
    keys().weiboSecret = appSecret;
    keys().redirect = redirectUrl;
}

void ShareClient::setQQAppId(const QString& appId, const QString& appKey, const QString& url) {
    Q_UNUSED(appId)
    Q_UNUSED(appKey)
    Q_UNUSED(url)
}

void ShareClient::setWXAppId(const QString& appId, const QString& appSecret, const QString& url) {
    Q_UNUSED(appId)
    Q_UNUSED(appSecret)
    Q_UNUSED(url)
}

bool ShareClient::isQQInstalled() {
    return keys().qqInstalled;
}

bool ShareClient::isWXAppInstalled() {
    return keys().wechatInstalled;
}

// Sets only the flags that the two install checks return.
void ShareClient::setInstalledForTests(bool qq, bool wechat) {
    keys().qqInstalled = qq;
    keys().wechatInstalled = wechat;
}

bool ShareClient::handleOpenURL(const QUrl& url) {
    Q_UNUSED(url)
    return false;
}

QUrl ShareClient::weiboShareUrl(const QString& text, const Content& content) {
    QList<std::pair<QString, QString>> items;
    // Parameters keep a fixed order: url and pic only when set, title always (even when empty),
    // appkey only when a key was set. Text "a&b" with no link, image or key gives the query
    // "title=a%26b".
    if (!content.link.isEmpty())
        items.append({QStringLiteral("url"), QString::fromUtf8(content.link.toEncoded())});
    items.append({QStringLiteral("title"), text});
    if (!content.image.isEmpty())
        items.append({QStringLiteral("pic"), QString::fromUtf8(content.image.toEncoded())});
    if (!keys().weiboKey.isEmpty())
        items.append({QStringLiteral("appkey"), keys().weiboKey});
    // Every reserved character of a value stays encoded, so no value adds a parameter of its own.
    QStringList query;
    for (const auto& [key, value] : items)
        query << key + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value));
    QUrl page(AppConfig::weiboShareUrl());
    // StrictMode takes the joined query as text that is already encoded.
    page.setQuery(query.join(QLatin1Char('&')), QUrl::StrictMode);
    return page;
}

QWidget* ShareClient::currentSheet() {
    return g_sheet;
}

void ShareClient::presentSheet(QWidget* over, const QStringList& platformNames, const QMap<QString, Content>& entries,
                               Completion completion) {
    // A view that is not on screen (under a presented screen such as the gesture lock, or on a tab
    // not shown) puts nothing over the window.
    QWidget* window = over && over->isVisible() ? over->window() : nullptr;
    // A null or hidden `over`, or a sheet already up, answers cancelled synchronously, before this
    // returns.
    if (!window || g_sheet) {
        qCInfo(lcShare) << "share refused: not on screen, or a sheet is already up";
        if (completion)
            completion({kCancelled, {}});
        return;
    }
    auto* sheet = new QWidget(window);
    sheet->setObjectName(QStringLiteral("shareSheet"));
    sheet->setAttribute(Qt::WA_StyledBackground, true);
    sheet->setStyleSheet(QStringLiteral("#shareSheet { background: rgba(0, 0, 0, 128); }"));
    // The sheet is a translucent child covering the window; the stretch pushes the panel to the
    // bottom.
    sheet->setGeometry(window->rect());
    FocusTrap::install(sheet);
    auto* layout = new QVBoxLayout(sheet);
    layout->addStretch(1);
    auto* panel = new QWidget(sheet);
    panel->setAutoFillBackground(true);
    auto* buttons = new QVBoxLayout(panel);
    layout->addWidget(panel);
    g_sheet = sheet;

    // The sheet goes at the tap; the answer may come later.
    auto close = [sheet] {
        // g_sheet is cleared only while it still points at this sheet. Deletion is deferred so the
        // clicked button's handler can finish.
        if (g_sheet == sheet)
            g_sheet = nullptr;
        sheet->hide();
        sheet->deleteLater();
    };
    auto finish = [close, completion](const Response& response) {
        close();
        if (completion)
            completion(response);
    };
    auto* title = new QLabel(QStringLiteral("分享到"), panel);
    title->setAlignment(Qt::AlignCenter);
    buttons->addWidget(title);
    for (const QString& name : platformNames) {
        auto* button = new QPushButton(displayName(name), panel);
        button->setObjectName(QStringLiteral("share-") + name);
        // Each button captures its own copy of the entry's content, which is empty when `entries`
        // lacks the name.
        const Content content = entries.value(name);
        // The connection's context is the sheet, so the handler cannot run once the sheet is
        // deleted.
        QObject::connect(button, &QPushButton::clicked, sheet, [close, completion, name, content] {
            close();
            share(name, content, [completion](const Response& response) {
                if (completion)
                    completion(response);
            });
        });
        buttons->addWidget(button);
    }
    auto* cancel = new QPushButton(QStringLiteral("取消"), panel);
    cancel->setObjectName(QStringLiteral("share-cancel"));
    QObject::connect(cancel, &QPushButton::clicked, sheet, [finish] { finish({kCancelled, {}}); });
    buttons->addWidget(cancel);
    sheet->show();
    sheet->raise();
}

} // namespace vexlo::platform
