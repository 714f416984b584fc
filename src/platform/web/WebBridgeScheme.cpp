/*
 * Builds the bridge scheme's name and its "://" prefix from one Latin-1 constant, so both always
 * agree.
 */
#include "WebBridgeScheme.h"

namespace vexlo::platform {
namespace {

constexpr char kScheme[] = "hvtillwick";

} // namespace

QString WebBridgeScheme::name() {
    return QString::fromLatin1(kScheme);
}

QString WebBridgeScheme::prefix() {
    return name() + QStringLiteral("://");
}

} // namespace vexlo::platform
