/*
 * Turns the compiled settings into QStrings for the rest of the program. When the build flag
 * allows sandbox overrides, each endpoint URL can carry a replacement port and an extra CA file
 * can be named. A programmatic setter or an environment variable supplies each value, and the
 * setter wins. With the flag off, both overrides are ignored whatever was set.
 */
#include "AppConfig.h"

#include <vexlo/Settings.h>

#include <QUrl>

namespace vexlo::platform {
namespace {

// -1 means no port was set. g_extraCaSet separates an override that is set but empty from no
// override.
int g_port = -1;
QString g_extraCa;
bool g_extraCaSet = false;

QString fromView(std::string_view v) {
    return QString::fromUtf8(v.data(), qsizetype(v.size()));
}

// With the flag off the result is always -1. A port set above zero wins. Otherwise VEXLO_PORT
// counts only in the range 1–65535: "8443" gives 8443, while "abc", "0" or "70000" give -1.
// setPortOverride(0) falls back to the environment.
int overridePort() {
    if (!settings::kAllowSandboxOverrides)
        return -1;
    if (g_port > 0)
        return g_port;
    bool ok = false;
    const int port = qEnvironmentVariable("VEXLO_PORT").toInt(&ok);
    return ok && port > 0 && port < 65536 ? port : -1;
}

QString withPort(std::string_view base) {
    const QString url = fromView(base);
    const int port = overridePort();
    if (port < 0)
        return url;
    QUrl u(url);
    u.setPort(port);
    return u.toString(QUrl::StripTrailingSlash);
}

} // namespace

QString AppConfig::webBaseUrl() {
    return withPort(settings::kWebBaseUrl);
}
QString AppConfig::appApiBaseUrl() {
    return withPort(settings::kAppApiBaseUrl);
}
QString AppConfig::passportBaseUrl() {
    return withPort(settings::kPassportBaseUrl);
}
QString AppConfig::shareRedirectUrl() {
    return withPort(settings::kShareRedirectUrl);
}
QString AppConfig::weiboShareUrl() {
    return withPort(settings::kWeiboShareUrl);
}
QString AppConfig::cookieDomain() {
    return fromView(settings::kCookieDomain);
}
QString AppConfig::appVersion() {
    return fromView(settings::kAppVersion);
}
QString AppConfig::hotline() {
    return fromView(settings::kHotline);
}
QString AppConfig::wechatPublicAccount() {
    return fromView(settings::kWechatPublicAccount);
}
QString AppConfig::qqGroup() {
    return fromView(settings::kQQGroup);
}

// Builds a fresh list on each call.
QStringList AppConfig::ownHosts() {
    QStringList hosts;
    for (auto h : settings::kOwnHosts)
        hosts << fromView(h);
    return hosts;
}

// Only the given host is lowercased, so a listed entry matches only when it is stored in
// lowercase.
bool AppConfig::isOwnHost(const QString& host) {
    return ownHosts().contains(host.toLower());
}

QString AppConfig::extraCaFile() {
    if (!settings::kAllowSandboxOverrides)
        return {};
    // An override set to an empty path still wins over VEXLO_EXTRA_CA.
    return g_extraCaSet ? g_extraCa : qEnvironmentVariable("VEXLO_EXTRA_CA");
}

void AppConfig::setPortOverride(int port) {
    g_port = port;
}

void AppConfig::setExtraCaFileOverride(const QString& path) {
    g_extraCa = path;
    g_extraCaSet = true;
}

} // namespace vexlo::platform
