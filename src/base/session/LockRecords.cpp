/*
 * Answers the gesture lock's questions from SecureStore's in-memory state once load() has filled
 * it: record(), matches() and failures() read that state without waiting, while store(), remove(),
 * setFailures() and resetFailures() change it and report the keyring's result through Done. Both
 * keys are rebuilt from the current phone number at every call, so a user change moves every later
 * call to that user's keys.
 */
#include "base/session/LockRecords.h"

#include "base/crypto/PatternVerifier.h"
#include "base/session/UserInfoModel.h"
#include "platform/core/SecureStore.h"

#include <QObject>
#include <QPointer>

#include <algorithm>

namespace vexlo {

using platform::SecureStore;

namespace {

// Adapts a Done to a completion that passes on only result.ok(); an empty Done gives an empty
// completion, so the store has nothing to call.
SecureStore::Completion wrap(LockRecords::Done done) {
    if (!done)
        return {};
    return [done = std::move(done)](const SecureStore::Result& result) { done(result.ok()); };
}

} // namespace

QString LockRecords::recordKey() {
    return QLatin1String(kRecordPrefix) + UserInfoModel::defaultUser()->userPhoneNumber();
}

QString LockRecords::failuresKey() {
    return QLatin1String(kFailuresPrefix) + UserInfoModel::defaultUser()->userPhoneNumber();
}

QStringList LockRecords::keys() {
    return {recordKey(), failuresKey()};
}

void LockRecords::load(std::function<void()> done, const QObject* context) {
    SecureStore::preload(keys(), std::move(done), context);
}

bool LockRecords::loaded() {
    const QStringList all = keys();
    return std::all_of(all.begin(), all.end(), [](const QString& key) { return SecureStore::isKnown(key); });
}

LockRecords::Record LockRecords::record() {
    const QString key = recordKey();
    // A known but empty entry counts as Absent like a missing one; every other state, such as not
    // loaded or unreadable, stays Unknown.
    switch (SecureStore::state(key)) {
    case SecureStore::State::Known:
        return SecureStore::value(key).isEmpty() ? Record::Absent : Record::Present;
    case SecureStore::State::NotFound:
        return Record::Absent;
    default:
        return Record::Unknown;
    }
}

bool LockRecords::matches(const QString& pattern) {
    const QString key = recordKey();
    // Without a known value no pattern matches, so an unloaded or unreadable record never unlocks.
    if (SecureStore::state(key) != SecureStore::State::Known)
        return false;
    return PatternVerifier::verify(pattern, SecureStore::value(key));
}

void LockRecords::store(const QString& pattern, Done done, const QObject* context) {
    const QString key = recordKey();
    const QString verifier = PatternVerifier::makeVerifier(pattern);
    // An empty verifier means none could be made: the old record is removed from the store and
    // done reports false at once.
    if (verifier.isEmpty()) {
        SecureStore::remove(key);
        if (done)
            done(false);
        return;
    }
    // The guard alone cannot tell a destroyed context from none given, so hasContext records which
    // case applies; done is skipped only when a context was given and is gone.
    const bool hasContext = context != nullptr;
    QPointer<const QObject> guard(context);
    SecureStore::write(key, verifier, [key, verifier, done = std::move(done), hasContext, guard](const auto& result) {
        // Only the write that is still in memory is taken back.
        if (!result.ok() && SecureStore::value(key) == verifier)
            SecureStore::remove(key);
        if (done && (!hasContext || guard))
            done(result.ok());
    });
}

void LockRecords::remove(Done done, const QObject* context) {
    SecureStore::remove(recordKey(), wrap(std::move(done)), context);
}

int LockRecords::failures() {
    const QString key = failuresKey();
    switch (SecureStore::state(key)) {
    case SecureStore::State::NotFound:
        return 0;
    case SecureStore::State::Known: {
        bool ok = false;
        const int count = SecureStore::value(key).toInt(&ok);
        if (ok)
            return std::clamp(count, 0, kMaxAttempts);
        return kMaxAttempts - 1;
    }
    default:
        return kMaxAttempts - 1;
    }
}

bool LockRecords::unreadable() {
    const QStringList all = keys();
    return std::any_of(all.begin(), all.end(),
                       [](const QString& key) { return SecureStore::state(key) == SecureStore::State::Unknown; });
}

void LockRecords::setFailures(int failures, Done done, const QObject* context) {
    SecureStore::write(failuresKey(), QString::number(std::clamp(failures, 0, kMaxAttempts)), wrap(std::move(done)),
                       context);
}

void LockRecords::resetFailures(Done done, const QObject* context) {
    SecureStore::remove(failuresKey(), wrap(std::move(done)), context);
}

} // namespace vexlo
