#include "WebEngineStart.h"

#include <QList>
#include <QWebEngineProfile>

namespace vexlo::platform {
namespace {
bool g_started = false;

QList<std::function<void()>>& waiting() {
    static QList<std::function<void()>> tasks;
    return tasks;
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
    // The first use of the default profile is what brings the engine up.
    QWebEngineProfile::defaultProfile();
    // A task may add another; take them one at a time.
    while (!waiting().isEmpty())
        waiting().takeFirst()();
}

} // namespace vexlo::platform
