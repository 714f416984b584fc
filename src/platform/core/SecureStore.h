#pragma once

#include <QString>

namespace vexlo::platform {

// The secure store (the phone's keychain): secrets under the service name "vexlo", held by the
// Secret Service through QtKeychain. Calls are synchronous: each waits for its job in a local event
// loop that leaves user input queued. With no Secret Service (no session bus, no unlocked keyring)
// every call reports failure; nothing is ever written to a file instead.
// Unit tests select the in-memory backend, which can also play an unavailable service.
class SecureStore {
public:
    enum class Status {
        Ok,
        NotFound,     // read of a key that is not stored
        Unavailable,  // no Secret Service, or no unlocked keyring
        AccessDenied, // the service refused (for example the user declined to unlock)
        Failed,       // anything else, timeouts included
    };

    struct Result {
        Status status = Status::Failed;
        QString value; // the secret, for a successful read
        QString error; // diagnostics; never carries the secret
        bool ok() const { return status == Status::Ok; }
    };

    static QString serviceName();

    static Result read(const QString& key);
    static Result write(const QString& key, const QString& value);
    // Removing a key that is not stored succeeds.
    static Result remove(const QString& key);

    static void useKeychainBackend();
    static void useMemoryBackend();
    static bool usesMemoryBackend();
    // Memory backend only: false makes it answer like a missing Secret Service.
    static void setMemoryBackendAvailable(bool available);
    static void clearMemoryBackend();

    // How long one keychain job may take before it counts as failed.
    static void setTimeoutMs(int ms);

    static const char* statusName(Status status);
};

} // namespace vexlo::platform
