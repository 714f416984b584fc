/*
 * Keeps usage events in one process-wide state held by a function-local static. event() appends
 * every name to the run's record list and a timestamped JSON entry to the pending batch. It writes
 * the batch once it holds 20 entries. flush() appends the pending entries as one compact JSON
 * object per line to the application data folder, then empties the batch. start() stores the
 * version stamped on later entries and attaches flush to application exit.
 */
#include "Analytics.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace vexlo::platform {
namespace {

constexpr int kBatchSize = 20;

// recorded keeps every name of the run until it is cleared. pending holds only the entries not yet
// written.
struct AnalyticsState {
    bool started = false;
    QString appVersion;
    QStringList recorded;
    QList<QJsonObject> pending;
};

AnalyticsState& analyticsState() {
    static AnalyticsState s;
    return s;
}

} // namespace

void Analytics::start(const QString& appKey, int reportPolicy, const QString& channel, const QString& appVersion) {
    Q_UNUSED(appKey) // identifies the app to a remote service; never written to the local file
    Q_UNUSED(reportPolicy)
    Q_UNUSED(channel)
    AnalyticsState& s = analyticsState();
    s.appVersion = appVersion;
    // The exit hook is attached only by the first start call, and only if the application object
    // already exists. Later calls just replace the version.
    if (!s.started && QCoreApplication::instance())
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { flush(); });
    s.started = true;
}

bool Analytics::isStarted() {
    return analyticsState().started;
}

void Analytics::event(const QString& name) {
    AnalyticsState& s = analyticsState();
    // Events are taken before start too, and then carry an empty version.
    s.recorded << name;
    s.pending << QJsonObject{
        {"event", name}, {"time", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}, {"version", s.appVersion}};
    // The 20th pending entry triggers the write.
    if (s.pending.size() >= kBatchSize)
        flush();
}

void Analytics::flush() {
    AnalyticsState& s = analyticsState();
    if (s.pending.isEmpty())
        return;
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dir);
    QFile file(dir + QStringLiteral("/analytics.jsonl"));
    if (file.open(QIODevice::Append | QIODevice::Text)) {
        for (const auto& entry : s.pending)
            file.write(QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n');
    }
    // The batch is emptied whether or not the file opened.
    s.pending.clear();
}

// Returns a copy, so later events don't change the returned list.
QStringList Analytics::recordedEvents() {
    return analyticsState().recorded;
}

void Analytics::clearRecordedEvents() {
    analyticsState().recorded.clear();
}

} // namespace vexlo::platform
