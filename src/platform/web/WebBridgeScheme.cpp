#include "WebBridgeScheme.h"

#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

namespace vexlo::platform {
namespace {

constexpr char kScheme[] = "hvtillwick";

// Bridge URLs are messages, never documents: a load that gets this far (a sub-resource such as an
// image pointing at the scheme) is denied.
class RefusingSchemeHandler final : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override { job->fail(QWebEngineUrlRequestJob::RequestDenied); }
};

} // namespace

QString WebBridgeScheme::name() {
    return QString::fromLatin1(kScheme);
}

QString WebBridgeScheme::prefix() {
    return name() + QStringLiteral("://");
}

void WebBridgeScheme::registerScheme() {
    if (QWebEngineUrlScheme::schemeByName(kScheme).name() == kScheme)
        return;
    QWebEngineUrlScheme scheme(kScheme);
    // Path syntax: the engine keeps the text after "//" as it is instead of treating it as a host.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void WebBridgeScheme::installHandler() {
    QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
    if (profile->urlSchemeHandler(kScheme))
        return;
    profile->installUrlSchemeHandler(kScheme, new RefusingSchemeHandler(profile));
}

} // namespace vexlo::platform
