#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <functional>

class QWidget;

namespace vexlo::platform {

// The social share client. QQ and WeChat have no Linux clients, so they report "not installed";
// the microblog is served by its web share page, handed to the desktop browser through UrlOpener.
// The sheet lists the platforms it is given and a cancel button; its completion gets a response
// code (200: handed over) and a data dictionary keyed by the platform's name (empty on cancel).
class ShareClient : public QObject {
    Q_OBJECT
public:
    static constexpr int kSuccess = 200;
    static constexpr int kCancelled = 5005;
    static constexpr int kFailed = 5000;

    struct Content {
        QString title;
        QString text;
        QUrl link;  // http(s) only, else empty
        QUrl image; // an image by address: http(s) only, else empty
    };
    struct Response {
        int responseCode = kCancelled;
        QVariantMap data;
    };
    using Completion = std::function<void(const Response&)>;

    static void setAppKey(const QString& appKey);
    static void setWeiboAppKey(const QString& appKey, const QString& appSecret, const QString& redirectUrl);
    static void setQQAppId(const QString& appId, const QString& appKey, const QString& url);
    static void setWXAppId(const QString& appId, const QString& appSecret, const QString& url);

    static bool isQQInstalled();
    static bool isWXAppInstalled();
    // Tests pretend the apps are there (they still cannot take a share on this desktop).
    static void setInstalledForTests(bool qq, bool wechat);

    // Return addresses of the social apps: there are none on this desktop.
    static bool handleOpenURL(const QUrl& url);

    // The microblog's web share page for the content: the page address (a setting) with the link,
    // the text, the image address and the microblog's app key in its query.
    static QUrl weiboShareUrl(const QString& text, const Content& content);

    // A sheet over the window of `over`. Per platform name ("qq", "sina", "wxsession",
    // "wxtimeline"): the entry's content. While a sheet is up another request is refused at once.
    static void presentSheet(QWidget* over, const QStringList& platformNames, const QMap<QString, Content>& entries,
                             Completion completion);
    // The sheet on show, if any (for tests and for closing it).
    static QWidget* currentSheet();
};

} // namespace vexlo::platform
