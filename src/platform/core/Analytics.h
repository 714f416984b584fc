#pragma once

#include <QString>
#include <QStringList>

namespace vexlo::platform {

// The usage-analytics client. There is no analytics service on the desktop: named events are kept
// in batches and appended to a local file (analytics.jsonl in the application data folder), which is
// the honest nearest thing. Nothing personal is recorded, only event names and times.
class Analytics {
public:
    static void start(const QString& appKey, int reportPolicy, const QString& channel, const QString& appVersion);
    static bool isStarted();
    static void event(const QString& name);
    // Writes the pending batch now (also done every 20 events and at exit).
    static void flush();
    // The events recorded in this run, oldest first (for tests and diagnostics).
    static QStringList recordedEvents();
    static void clearRecordedEvents();
};

} // namespace vexlo::platform
