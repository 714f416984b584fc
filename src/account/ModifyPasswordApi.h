#pragma once

#include "account/PassportBaseApi.h"

namespace vexlo {

// "uimodifypassword/ui?source=zhifu" (GET): the password-change request of the web pages' bridge, whose
// raw reply goes back to the page.
class ModifyPasswordApi : public PassportBaseApi {
public:
    QString APIName() const override;
    int requestType() const override;
};

} // namespace vexlo
