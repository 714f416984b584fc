#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vexlo::platform {

// The secure store (the phone's keychain): secrets under the service name "vexlo", held by the
// Secret Service through QtKeychain. No call ever waits for the keyring: what the app needs is
// loaded once with preload() and then answered from memory; a write goes to memory at once and to
// the keyring in the background, its outcome reported to a completion. A key whose load could not
// reach the keyring, or that sits in a locked collection, is Unknown, never "not found"; a read that
// failed is tried again a few times before the key is left Unknown. Nothing is ever written to a
// file instead. Main thread; a write from another thread reaches the keyring through the main thread. Unit tests select
// the in-memory backend, which can also play a missing or a slow Secret Service.
class SecureStore {
public:
    enum class Status {
        Ok,
        NotFound,     // read of a key that is not stored
        Unavailable,  // no Secret Service, or no unlocked keyring
        AccessDenied, // the service refused (for example the user declined to unlock)
        Locked,       // read from a locked collection: whether the entry exists is not known
        Failed,       // anything else, timeouts included
    };

    // What this run knows of a key.
    enum class State {
        NotLoaded, // neither loaded nor written in this run
        Loading,   // a load is on its way
        Known,     // the value is in memory
        NotFound,  // the keyring holds no such entry, or this run removed it
        Unknown,   // the keyring could not be reached or refused: the value is not known
    };

    struct Result {
        Status status = Status::Failed;
        QString value; // the secret, for a successful read
        QString error; // diagnostics; never carries the secret
        bool ok() const { return status == Status::Ok; }
    };
    using Completion = std::function<void(const Result&)>;

    // "vexlo", or VEXLO_KEYRING_SERVICE when set.
    static QString serviceName();

    // Loads the keys into memory. `done` runs later on the main thread (never inside this call) once
    // every key is Known, NotFound or Unknown; it is dropped when `context` is gone by then. Keys
    // already Known or NotFound are not read again; Unknown ones are tried again.
    static void preload(const QStringList& keys, std::function<void()> done = {}, const QObject* context = nullptr);
    static State state(const QString& key);
    // Known or NotFound: the answer of value() is the keyring's.
    static bool isKnown(const QString& key);
    // From memory; empty unless Known.
    static QString value(const QString& key);

    // Memory at once, then the keyring; `done` gets the keyring's answer on the main thread. A failed
    // write keeps the value for this run and is logged (without the value).
    static void write(const QString& key, const QString& value, Completion done = {}, const QObject* context = nullptr);
    // Removing a key that is not stored succeeds.
    static void remove(const QString& key, Completion done = {}, const QObject* context = nullptr);
    // This run stops using the key's value; the keyring keeps it. The key reads as Unknown, and no
    // load reads it again, until this run writes or removes it.
    static void setAside(const QString& key);
    // Writes and removals whose keyring answer has not come yet.
    static int pendingWrites();
    // `done` runs on the main thread (never inside this call) once no write or removal is on its way.
    static void whenWritten(std::function<void()> done, const QObject* context = nullptr);

    static void useKeychainBackend();
    static void useMemoryBackend();
    static bool usesMemoryBackend();
    // Memory backend only: false makes it answer like a missing Secret Service.
    static void setMemoryBackendAvailable(bool available);
    // Memory backend only: a late backend holds its answers until answerMemoryBackend().
    static void setMemoryBackendLate(bool late);
    static int pendingMemoryAnswers();
    // Delivers the held answers in order.
    static void answerMemoryBackend();
    // What the memory backend holds for a key (as the keyring would), whatever this run's memory says.
    static std::optional<QString> memoryBackendValue(const QString& key);
    // Empties the memory backend and this run's memory; the backend answers at once again.
    static void clearMemoryBackend();
    // Forgets what this run loaded or wrote, as a new process starts; answers on their way are dropped.
    static void forgetLoaded();

    // How long one keychain job may take before it counts as failed.
    static void setTimeoutMs(int ms);
    // Pause before a failed read is tried again.
    static void setRetryPauseMs(int ms);

    // Tests, keychain backend, and only where the build allows test overrides (a release build never
    // consults them): the next `times` reads (writes, removals) of `key` answer `status` without
    // asking the keyring; everything else reaches it.
    static void failReads(const QString& key, Status status, int times, const QString& error = {});
    static void failWrites(const QString& key, Status status, int times, const QString& error = {});
    static void failRemovals(const QString& key, Status status, int times);
    static void clearFaults();
    // Tests, as the faults above: runs as the keyring answers each write or removal, before its
    // completion.
    static void setWriteAnsweredHook(std::function<void(const QString& key, const Result& result)> hook);

    static const char* statusName(Status status);
    static const char* stateName(State state);
};

} // namespace vexlo::platform
