#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QObject;

namespace vexlo {

// The gesture lock's records for the current user (the phone number is read afresh at every use):
// the pattern record "passwordGlock<phone>" in the secure store, holding a verifier and never the
// pattern, and the count of wrong drawings in a row, also in the secure store so that a relaunch
// does not give attempts back. The fingerprint flags live in the user defaults.
// Main thread; everything is answered from the secure store's memory (see load()).
class LockRecords {
public:
    static constexpr const char* kRecordPrefix = "passwordGlock";
    static constexpr const char* kFailuresPrefix = "gestureFailures";
    static constexpr int kMaxAttempts = 5;

    static constexpr const char* kFingerPrintKey = "fingerPrintKey";
    static constexpr const char* kSystemGesKey = "systemGesKey";
    static constexpr const char* kGesTureSwitchKey = "gesTureSwitch";

    enum class Record {
        Present,
        Absent,
        Unknown, // not loaded, or the keyring could not be read: never taken for "no record"
    };

    using Done = std::function<void(bool ok)>;

    static QString recordKey();
    static QString failuresKey();
    // The secure keys of the current user, for the secure store's start-up load.
    static QStringList keys();
    // Loads the current user's keys into memory; `done` runs later (dropped when `context` is gone).
    static void load(std::function<void()> done, const QObject* context = nullptr);

    // Whether the current user's keys, the record and the count, have both been read. A key that
    // could not be read is not: it is read again (load()) before anything is decided on it.
    static bool loaded();
    // Whether a read of either key failed (and was not answered since).
    static bool unreadable();
    static Record record();
    static bool hasRecord() { return record() == Record::Present; }
    static bool matches(const QString& pattern);
    // Replaces any earlier record; `done` says whether the keyring took it. A record the keyring
    // refused is dropped from memory too, so this run does not unlock with it either.
    static void store(const QString& pattern, Done done = {}, const QObject* context = nullptr);
    static void remove(Done done = {}, const QObject* context = nullptr);

    // Wrong drawings in a row, 0 to kMaxAttempts. A count that cannot be read counts as
    // kMaxAttempts - 1; the lock screen takes no drawing while it cannot be read (loaded()).
    static int failures();
    static int attemptsLeft() { return kMaxAttempts - failures(); }
    static void setFailures(int failures, Done done = {}, const QObject* context = nullptr);
    // After a right pattern or a new sign-in.
    static void resetFailures(Done done = {}, const QObject* context = nullptr);
};

} // namespace vexlo
