/*
 * Uploads one image to the feedback endpoint as a multipart POST and turns the reply into the
 * picture's address. uploadToServerImage sets or clears the PPU header and encodes the image as
 * JPEG, falling back to PNG. It cancels any request still in flight and sends.
 * FinishWithResultData then reports success only for code 0 with a non-empty string in "data",
 * which it passes on as a QVariant.
 */
#include "FeedbackUploadpicApi.h"

#include "base/models/JsonRead.h"

#include <QBuffer>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcUpload, "vexlo.net.upload")

namespace vexlo {
namespace {

// Returns an empty array for a null image or a failed save; the caller treats empty as "try the
// next format".
QByteArray encode(const QImage& image, const char* format, int quality) {
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // PNG is called with quality -1, which means the format's default.
    if (!image.save(&buffer, format, quality))
        return {};
    return bytes;
}

} // namespace

QString FeedbackUploadpicApi::APIName() const {
    return QStringLiteral("/api/feedback/uploadpic");
}

bool FeedbackUploadpicApi::FinishWithResultData(OperationId operation, const QJsonValue& result) {
    // An unusable reply or a missing or non-zero code returns false without reporting anything
    // here; true means this method has already reported success or failure.
    if (!isUsableReply(result))
        return false;
    const QJsonObject reply = result.toObject();
    const std::optional<qint64> code = readCode(reply);
    if (!code || *code != 0)
        return false;
    // The address is the whole point of the upload: without it the photo cannot be named.
    const QJsonValue data = reply.value(QStringLiteral("data"));
    if (!data.isString() || data.toString().isEmpty()) {
        // A code of 0 without an address is reported as a server error, not as success.
        failWithErrorStr(operation, kServerErrorText);
        return true;
    }
    successWithResultData(operation, QVariant::fromValue(data));
    return true;
}

void FeedbackUploadpicApi::uploadToServerImage(const QImage& image, const QString& ppu) {
    if (ppu.isEmpty())
        HTTPManager()->removeHeader(kPpuHeader);
    else
        setPPU(ppu);
    // The part stays empty when both encodings fail; the request is then sent with the body alone.
    std::optional<platform::HttpFilePart> part;
    QByteArray data = encode(image, "JPEG", 100);
    if (!data.isEmpty()) {
        part =
            platform::HttpFilePart{kPartName, QStringLiteral("pic.jpg"), QStringLiteral("multipart/form-data"), data};
    } else if (!(data = encode(image, "PNG", -1)).isEmpty()) {
        part =
            platform::HttpFilePart{kPartName, QStringLiteral("pic.png"), QStringLiteral("multipart/form-data"), data};
    }
    const QString url = requestUrl();
    qCDebug(lcUpload) << "POST multipart" << APIName();
    // One upload at a time: an earlier request still running is cancelled through the manager
    // before the new one is sent.
    if (isRequesting())
        HTTPManager()->cancelAll();
    setIsRequesting(true);
    sendExchange([&](platform::HttpClient& http, platform::HttpClient::SuccessHandler ok,
                     platform::HttpClient::FailureHandler fail) {
        return http.postMultipart(url, requestBody(), part, std::move(ok), std::move(fail));
    });
}

} // namespace vexlo
