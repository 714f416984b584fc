#include "account/ModifyPasswordApi.h"

namespace vexlo {

QString ModifyPasswordApi::APIName() const {
    // The path brings its own "source"; the GET adds the form's "source" after "&".
    return QStringLiteral("uimodifypassword/ui?source=zhifu");
}

int ModifyPasswordApi::requestType() const {
    return kGet;
}

} // namespace vexlo
