#include "WebEngineStart.h"

#include "platform/core/AppConfig.h"

#include <QList>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

namespace vexlo::platform {
namespace {
bool g_started = false;

QList<std::function<void()>>& waiting() {
    static QList<std::function<void()>> tasks;
    return tasks;
}

// The engine counts loopback names (*.localhost, 127.0.0.1) as secure and sends Secure cookies to
// them over plain http; there the ticket cookie would leave https. No request to a host our cookies
// cover gets any cookie unless it is encrypted, whatever the engine thinks of the name.
bool cookiesAllowed(const QUrl& url, const QString& domain) {
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https") || scheme == QLatin1String("wss"))
        return true;
    const QString host = url.host().toLower();
    const QString bare = domain.startsWith(QLatin1Char('.')) ? domain.mid(1) : domain;
    return !(host == bare || host.endsWith(QLatin1Char('.') + bare));
}
} // namespace

bool WebEngineStart::hasStarted() {
    return g_started;
}

void WebEngineStart::whenStarted(std::function<void()> task) {
    if (!task)
        return;
    if (g_started) {
        task();
        return;
    }
    waiting().append(std::move(task));
}

void WebEngineStart::start() {
    if (g_started)
        return;
    g_started = true;
    // The first use of the default profile is what brings the engine up; the filter is in place
    // before any page loads. It runs on the engine's network thread and reads only its own copy.
    QWebEngineProfile::defaultProfile()->cookieStore()->setCookieFilter(
        [domain = AppConfig::cookieDomain().toLower()](const QWebEngineCookieStore::FilterRequest& request) {
            return cookiesAllowed(request.origin, domain);
        });
    // A task may add another; take them one at a time.
    while (!waiting().isEmpty())
        waiting().takeFirst()();
}

} // namespace vexlo::platform
