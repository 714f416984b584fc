#pragma once

#include "platform/ui/ShareClient.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace vexlo {

namespace platform {
class ViewController;
}

// Fills the share client's entries for one share and presents its sheet. One for the process.
class ShareManager {
public:
    using CallBackBlock = std::function<void(const QVariantMap&)>;

    // Registers the app and the QQ, WeChat and microblog handlers with the build's keys.
    static void configurationShareWithLaunchOptions(const QVariantMap& launchOptions);
    static ShareManager* defaultManager();

    // `image` is an image address; `completion` gets the share client's response (the target's
    // delegate side). Only http(s) link and image addresses are passed on.
    void showSheetViewInTarget(platform::ViewController* target, const QString& shareText, const QString& shareImage,
                               const QString& shareUrl, const QString& shareTitle, const QStringList& shareToSnsNames,
                               CallBackBlock callBackBlock, platform::ShareClient::Completion completion);

    // The entries the sheet gets, by platform name, as showSheetViewInTarget builds them.
    static QMap<QString, platform::ShareClient::Content> entries(const QString& shareText, const QString& shareImage,
                                                                 const QString& shareUrl, const QString& shareTitle);
    // An http(s) address, or an empty one.
    static QUrl webAddress(const QString& text);

private:
    ShareManager() = default;
    // Stored with each request, as the share client's callers expect; the result goes to the target.
    CallBackBlock m_callBackBlock;
};

} // namespace vexlo
