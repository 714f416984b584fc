// A reply body as the server might send it: parse, read the envelope, map "data" (or the whole value)
// into every reply model, and read it with the typed accessors.
#include "base/models/JsonRead.h"
#include "base/models/KZExtensionString.h"
#include "base/models/ReplyModel.h"
#include "base/net/BaseApi.h"

#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>

namespace {

// Each name is handed to ModelMapper::make with the same payload, so one input exercises every
// listed model.
const QStringList kModels{"ManageHomePageModel",  "VersionInfoModel", "ProductModel",
                          "PiaojuLoanMoneyModel", "BannersModel",     "NewsModel"};

// Applies each typed accessor to the value whatever its JSON type, so wrong-type reads are tried
// too; objects and arrays recurse into each member.
void readEverything(const QJsonValue& value, int depth) {
    // Bounds recursion on deeply nested input: the top value is depth 0, so at most five levels
    // are read.
    if (depth > 4)
        return;
    (void)vexlo::JsonRead::text(value);
    (void)vexlo::JsonRead::number(value);
    (void)vexlo::JsonRead::integer(value);
    if (const auto object = vexlo::JsonRead::object(value)) {
        // Each key is also read as an integer field of its object, which exercises the keyed form
        // of the accessor.
        for (auto it = object->constBegin(); it != object->constEnd(); ++it) {
            (void)vexlo::JsonRead::integer(*object, it.key());
            readEverything(it.value(), depth + 1);
        }
    }
    if (const auto list = vexlo::JsonRead::list(value)) {
        for (const QJsonValue& item : *list)
            readEverything(item, depth + 1);
    }
}

} // namespace

// Turns off the vexlo logging categories so bad inputs don't flood the run with messages.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QLoggingCategory::setFilterRules(QStringLiteral("vexlo.*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    const QJsonValue reply = vexlo::BaseApi::parseJson(body);
    // Stays the whole parsed value when the envelope check fails or there is no "data" key.
    QJsonValue payload = reply;
    if (vexlo::BaseApi::isUsableReply(reply)) {
        const QJsonObject envelope = reply.toObject();
        (void)vexlo::BaseApi::readCode(envelope);
        (void)vexlo::BaseApi::readMsg(envelope);
        if (envelope.contains(QStringLiteral("data")))
            payload = envelope.value(QStringLiteral("data"));
    }
    for (const QString& name : kModels)
        (void)vexlo::ModelMapper::make(name, payload);
    // Walks the raw reply, not the payload, so the envelope fields go through the accessors too;
    // the body is then given to the string-to-dictionary helper as text.
    readEverything(reply, 0);
    (void)vexlo::KZExtension::dictionaryWithJsonString(QString::fromUtf8(body));
    return 0;
}
