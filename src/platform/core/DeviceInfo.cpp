/*
 * Reports the device model, the system version and a stable anonymous identifier, and answers
 * lookups keyed by a model identifier. The identifier comes from deviceIdentifierFrom, which
 * prefers a hashed hardware address and falls back to a hashed machine id. deviceIdentifier feeds
 * it the live interfaces once and keeps the result for the process.
 */
#include "DeviceInfo.h"

#include <QCryptographicHash>
#include <QHash>
#include <QNetworkInterface>
#include <QSysInfo>

namespace vexlo::platform {
namespace {

const char* const kModelVariable = "VEXLO_DEVICE_MODEL";
const char* const kDefaultModel = "x86_64";

QString sha256Hex(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

bool isUsableAddress(const QString& address) {
    // Interfaces without hardware (tunnels) report nothing or all zeroes.
    const QString digits = QString(address).remove(QLatin1Char(':'));
    // For example, "00:00:00:00:00:00" leaves twelve zeros out of twelve digits and is rejected;
    // an empty address is rejected as well.
    return !digits.isEmpty() && digits.count(QLatin1Char('0')) != digits.size();
}

} // namespace

QString DeviceInfo::modelIdentifier() {
    // The environment variable overrides the model; when it is blank or unset, the default
    // identifier is used.
    const QString model = qEnvironmentVariable(kModelVariable).trimmed();
    return model.isEmpty() ? QString::fromLatin1(kDefaultModel) : model;
}

QString DeviceInfo::systemVersion() {
    return QSysInfo::productVersion();
}

QString DeviceInfo::deviceIdentifierFrom(const QList<Interface>& interfaces, const QByteArray& machineId) {
    for (const Interface& i : interfaces) {
        // The first usable non-loopback interface in list order wins, so the result depends on
        // that order. Its address is uppercased before hashing, so case differences give the same
        // identifier.
        if (!i.loopback && isUsableAddress(i.hardwareAddress))
            return sha256Hex(i.hardwareAddress.toUpper().toLatin1());
    }
    // With no usable interface, the trimmed machine id is hashed behind a fixed prefix; with
    // neither, the result is empty.
    if (!machineId.trimmed().isEmpty())
        return sha256Hex("machine-id:" + machineId.trimmed());
    return {};
}

QString DeviceInfo::deviceIdentifier() {
    // Computed on the first call and kept for the process, so later interface changes do not alter
    // it.
    static const QString identifier = [] {
        QList<Interface> interfaces;
        for (const QNetworkInterface& i : QNetworkInterface::allInterfaces())
            interfaces.append({i.hardwareAddress(), i.flags().testFlag(QNetworkInterface::IsLoopBack)});
        return deviceIdentifierFrom(interfaces, QSysInfo::machineUniqueId());
    }();
    return identifier;
}

QString DeviceInfo::modelName(const QString& identifier) {
    static const QHash<QString, QString> names{
        {"iPhone1,1", "iPhone 1G"},
        {"iPhone1,2", "iPhone 3G"},
        {"iPhone2,1", "iPhone 3GS"},
        {"iPhone3,1", "iPhone 4"},
        {"iPhone4,1", "iPhone 4S"},
        {"iPhone5,1", "iPhone 5 (model A1428, AT&T/Canada)"},
        {"iPhone5,2", "iPhone 5 (model A1429, everything else)"},
        {"iPhone5,3", "iPhone 5C"},
        {"iPhone5,4", "iPhone 5C"},
        {"iPhone6,1", "iPhone 5S"},
        {"iPhone6,2", "iPhone 5S"},
        {"iPhone7,1", "iPhone 6 Plus"},
        {"iPhone7,2", "iPhone 6"},
        // The service's table has these two the other way round from the real models; it is kept.
        {"iPhone8,1", "iPhone 6S Plus"},
        {"iPhone8,2", "iPhone 6S"},
        {"iPhone8,3", "iPhone SE"},
        {"iPhone8,4", "iPhone SE"},
        {"iPod1,1", "iPod Touch 1G"},
        {"iPod2,1", "iPod Touch 2G"},
        {"iPod3,1", "iPod Touch 3G"},
        {"iPod4,1", "iPod Touch 4G"},
        {"iPad1,1", "iPad"},
        {"iPod5,1", "iPod Touch 5"},
        {"i386", "iPhone Simulator"},
        {"x86_64", "iPhone Simulator"},
    };
    // An identifier missing from the table comes back unchanged as its own name.
    return names.value(identifier, identifier);
}

bool DeviceInfo::hasFingerprintSensor(const QString& identifier) {
    static const QStringList withoutSensor{"iPhone1,1", "iPhone1,2", "iPhone2,1", "iPhone3,1", "iPhone4,1",
                                           "iPhone5,1", "iPhone5,2", "iPhone5,3", "iPhone5,4"};
    // The list names identifiers without a sensor, so anything not on it, including unknown
    // identifiers and the default model, counts as having one.
    return !withoutSensor.contains(identifier);
}

} // namespace vexlo::platform
