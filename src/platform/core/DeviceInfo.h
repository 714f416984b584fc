#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace vexlo::platform {

// What the service is told about the device. The desktop has no phone model: the model identifier
// is a setting (VEXLO_DEVICE_MODEL, default "x86_64", which the model table names a simulator).
class DeviceInfo {
public:
    // One network interface, as far as the device identifier looks at it.
    struct Interface {
        QString hardwareAddress; // "AA:BB:CC:DD:EE:FF", empty when it has none
        bool loopback = false;
    };

    static QString modelIdentifier();
    static QString systemVersion();

    // A SHA-256 digest (hex) of the hardware address of the first non-loopback interface; the
    // address itself never leaves the machine. Without one, a digest of the machine id, marked so
    // that it never passes for an address digest; empty when there is neither.
    static QString deviceIdentifier();
    static QString deviceIdentifierFrom(const QList<Interface>& interfaces, const QByteArray& machineId);

    // The marketing name of a model identifier ("iPhone8,1" -> "iPhone 6S Plus"); an identifier the
    // table does not hold is its own name.
    static QString modelName(const QString& identifier);
    // Phones of the first generations have no fingerprint sensor; every other model counts as one that has.
    static bool hasFingerprintSensor(const QString& identifier);
};

} // namespace vexlo::platform
