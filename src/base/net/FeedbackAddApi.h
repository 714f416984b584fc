#pragma once

#include "base/net/CheckLoginApi.h"

namespace vexlo {

// A feedback record (the caller adds "req"). It goes as a POST with its fields in the URL query,
// with the device headers, and only JSON replies are accepted. Success hands the reply's "msg"
// (a QString); every other code shows "msg" as a tip, and only 1, 999 and 9999 also call fail.
class FeedbackAddApi : public CheckLoginApi {
public:
    QString APIName() const override;
    // Set up anew each time: the headers follow the stored ticket of the moment.
    platform::HttpClient* HTTPManager() override;
    bool FinishWithResultData(OperationId operation, const QJsonValue& result) override;
};

} // namespace vexlo
