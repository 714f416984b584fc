#pragma once

#include "base/net/CheckLoginApi.h"

#include <QImage>

namespace vexlo {

// One feedback photo to the app API as the multipart part "pic". Sent at once by
// uploadToServerImage(); the caller installs the callbacks right after (replies come later). Success
// hands the stored photo's address (the reply's "data", a text); a reply without one is a failure.
class FeedbackUploadpicApi : public CheckLoginApi {
public:
    static inline const QString kPartName = QStringLiteral("pic");

    QString APIName() const override;
    bool FinishWithResultData(OperationId operation, const QJsonValue& result) override;

    // A null ticket sends no "PPU" header.
    void uploadToServerImage(const QImage& image, const QString& ppu);
};

} // namespace vexlo
