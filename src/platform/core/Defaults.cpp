/*
 * Backs the Defaults static API with one lazily created QSettings and an in-memory map of
 * registered defaults, both kept in a function-local Store and guarded by a single mutex. Reads
 * check the settings file first and fall back to the registered map. Every write or removal is
 * synced to disk at once, and a failed sync is logged. The typed getters all go through value and
 * parse its text.
 */
#include "Defaults.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>

#include <cmath>
#include <memory>

namespace vexlo::platform {
namespace {

// Uses the same category name as the cookie store's logging.
Q_LOGGING_CATEGORY(lcDefaults, "vexlo.store")

struct Store {
    QMutex mutex;
    std::unique_ptr<QSettings> settings;
    QVariantMap registered;

    // Created on first use; every caller already holds the store's mutex.
    QSettings& get() {
        if (!settings) {
            settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                   QStringLiteral("vexlo"), QStringLiteral("vexlo"));
        }
        return *settings;
    }

    void syncLocked() {
        QSettings& s = get();
        s.sync();
        if (s.status() != QSettings::NoError)
            qCWarning(lcDefaults) << "user defaults could not be written:" << s.fileName();
    }
};

Store& defaultsStore() {
    static Store s;
    return s;
}

// The caller must hold s.mutex. A key stored in the file always wins over a registered default for
// the same key.
QVariant lookup(Store& s, const QString& key) {
    QSettings& settings = s.get();
    if (settings.contains(key))
        return settings.value(key);
    return s.registered.value(key);
}

} // namespace

void Defaults::registerDefaults(const QVariantMap& defaults) {
    Store& s = defaultsStore();
    QMutexLocker lock(&s.mutex);
    // A later registration replaces the earlier value for the same key.
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        s.registered.insert(it.key(), it.value());
}

QVariant Defaults::value(const QString& key) {
    Store& s = defaultsStore();
    QMutexLocker lock(&s.mutex);
    return lookup(s, key);
}

bool Defaults::contains(const QString& key) {
    Store& s = defaultsStore();
    QMutexLocker lock(&s.mutex);
    return s.get().contains(key);
}

QString Defaults::string(const QString& key) {
    const QVariant v = value(key);
    return v.isValid() ? v.toString() : QString();
}

bool Defaults::boolValue(const QString& key, bool fallback) {
    const QVariant v = value(key);
    if (!v.isValid())
        return fallback;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    // The INI file gives every value back as text.
    const QString text = v.toString().trimmed().toLower();
    // For example, "TRUE" or " 1 " reads as true, while "yes" matches neither list and gives the
    // fallback.
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    return fallback;
}

double Defaults::number(const QString& key, double fallback, bool* ok) {
    const QVariant v = value(key);
    bool good = false;
    // Parsed through text, so a number stored natively and the same number read back from the INI
    // file give the same answer. For example, " 2.5" gives 2.5 with ok true, while "abc" or an
    // absent key gives the fallback with ok false.
    double d = v.isValid() ? v.toString().trimmed().toDouble(&good) : 0;
    // Text such as "inf" or "nan" parses, but is treated as not a number.
    if (good && !std::isfinite(d))
        good = false;
    if (ok)
        *ok = good;
    return good ? d : fallback;
}

bool Defaults::isYes(const QString& key) {
    // An exact, case-sensitive comparison: "yes" does not count.
    return string(key) == QLatin1String(kYes);
}

void Defaults::setValue(const QString& key, const QVariant& value) {
    // An invalid QVariant removes the key, after which reads fall back to the registered default.
    if (!value.isValid()) {
        remove(key);
        return;
    }
    Store& s = defaultsStore();
    QMutexLocker lock(&s.mutex);
    s.get().setValue(key, value);
    s.syncLocked();
}

void Defaults::setString(const QString& key, const QString& value) {
    setValue(key, value);
}

void Defaults::setBool(const QString& key, bool value) {
    setValue(key, value);
}

void Defaults::setNumber(const QString& key, double value) {
    setValue(key, value);
}

void Defaults::setFlag(const QString& key, bool yes) {
    setValue(key, QString::fromLatin1(yes ? kYes : kNo));
}

void Defaults::remove(const QString& key) {
    Store& s = defaultsStore();
    QMutexLocker lock(&s.mutex);
    s.get().remove(key);
    s.syncLocked();
}

QString Defaults::fileName() {
    Store& s = defaultsStore();
    QMutexLocker lock(&s.mutex);
    return s.get().fileName();
}

void Defaults::sync() {
    Store& s = defaultsStore();
    QMutexLocker lock(&s.mutex);
    s.syncLocked();
}

} // namespace vexlo::platform
