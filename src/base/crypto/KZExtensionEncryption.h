#pragma once

#include <QString>

#include <optional>

namespace vexlo::KZExtension {

// The text as the account service expects a login password or phone number: 172 base64url
// characters. Nothing for a text that is not plain ASCII, holds a NUL, or is longer than 117 bytes,
// and nothing when the key cannot be read or the RSA operation fails; never part of an output.
std::optional<QString> encryption(const QString& text);

// Parses the service's public key on a worker thread, so the first encryption does not pay for it.
// Screens that will encrypt (the login family) call it when they open; safe to call any number of
// times, from any thread.
void warmEncryption();

} // namespace vexlo::KZExtension
