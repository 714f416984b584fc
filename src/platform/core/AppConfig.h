#pragma once

#include <QString>
#include <QStringList>

namespace vexlo::platform {

// The build settings as the running program sees them. Where the build allows it (the sandbox's
// settings), VEXLO_PORT moves the three endpoints to another port and VEXLO_EXTRA_CA names a CA
// certificate (PEM) that is trusted besides the system's.
class AppConfig {
public:
    static QString webBaseUrl();
    static QString appApiBaseUrl();
    static QString passportBaseUrl();
    static QString shareRedirectUrl();
    // The microblog's web share page.
    static QString weiboShareUrl();
    static QString cookieDomain();
    static QStringList ownHosts();
    static bool isOwnHost(const QString& host);
    static QString extraCaFile();
    static QString appVersion();
    static QString hotline();
    static QString wechatPublicAccount();
    static QString qqGroup();

    // For tests that start their own sandbox: the same as the environment variables.
    static void setPortOverride(int port);
    static void setExtraCaFileOverride(const QString& path);
};

} // namespace vexlo::platform
