// Texts from outside (incoming URLs, bridge URLs, percent-coded values, base64url): the query reader,
// percent decoding, base64url decoding into a buffer of a size the input chooses, and the checks.
#include "base/crypto/LoginPasswordEncryption.h"
#include "base/models/JsonRead.h"
#include "base/models/KZExtensionString.h"

#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QLoggingCategory::setFilterRules(QStringLiteral("vexlo.*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    using namespace vexlo::KZExtension;

    const auto query = parseURL(text);
    for (auto it = query.cbegin(); it != query.cend(); ++it)
        (void)URLDecodedString(it.value());
    const QString decoded = URLDecodedString(text);
    if (URLDecodedString(URLEncodedString(decoded)) != decoded)
        __builtin_trap();
    (void)removingSpecialcharacter(text);
    (void)unicodeLength(text);
    (void)checkTelNumber(text);
    (void)checkPassword(text);
    (void)checkEmail(text);
    (void)checkUserName(text);
    (void)vexlo::JsonRead::parseNumber(text);

    // base64url_decode: exact-size heap buffers, so any read past the NUL or write past the output shows.
    if (size > 0) {
        const std::size_t capacity = data[0];
        const auto input = std::make_unique<char[]>(size);
        std::memcpy(input.get(), data + 1, size - 1);
        input[size - 1] = '\0';
        const auto out = std::make_unique<unsigned char[]>(capacity ? capacity : 1);
        const long n = vexlo::base64url_decode(input.get(), out.get(), capacity);
        if (n > long(capacity))
            __builtin_trap();
        if (n > 0) {
            // What decodes encodes back to the same bytes.
            const std::size_t textSize = (std::size_t(n) + 2) / 3 * 4 + 1;
            const auto again = std::make_unique<char[]>(textSize);
            const auto back = std::make_unique<unsigned char[]>(std::size_t(n));
            if (vexlo::base64url_encode(out.get(), n, again.get(), textSize) < 0 ||
                vexlo::base64url_decode(again.get(), back.get(), std::size_t(n)) != n ||
                std::memcmp(back.get(), out.get(), std::size_t(n)) != 0)
                __builtin_trap();
        }
    }
    return 0;
}
