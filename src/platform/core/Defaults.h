#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace vexlo::platform {

// The user defaults store: QSettings of organisation and application "vexlo" in the user's config
// folder. Every write is synchronised at once, so another process (or a later run) sees it.
// Registered defaults answer reads of keys that were never written; they live in memory only.
// Safe to call from any thread (the fingerprint prompt writes its flags off the main thread).
class Defaults {
public:
    // Persisted flags are these two texts; a missing key counts as not set.
    static constexpr const char* kYes = "YES";
    static constexpr const char* kNo = "NO";

    // Adds to (and overrides keys of) the registered defaults; never written to disk.
    static void registerDefaults(const QVariantMap& defaults);

    // A stored value, else the registered default, else an invalid QVariant.
    static QVariant value(const QString& key);
    // Whether the key is stored (registered defaults do not count).
    static bool contains(const QString& key);

    // Empty when absent.
    static QString string(const QString& key);
    // `fallback` when absent or not readable as a boolean ("1"/"0", "true"/"false").
    static bool boolValue(const QString& key, bool fallback = false);
    // `fallback` when absent or not a number; `ok` says which.
    static double number(const QString& key, double fallback = 0, bool* ok = nullptr);
    // True only for a stored (or registered) "YES".
    static bool isYes(const QString& key);

    static void setValue(const QString& key, const QVariant& value);
    static void setString(const QString& key, const QString& value);
    static void setBool(const QString& key, bool value);
    static void setNumber(const QString& key, double value);
    // Writes "YES" or "NO".
    static void setFlag(const QString& key, bool yes);
    static void remove(const QString& key);

    // The file the values go to.
    static QString fileName();
    // Re-reads the file (values written by another process) and writes pending changes.
    static void sync();
};

} // namespace vexlo::platform
