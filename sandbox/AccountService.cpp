#include "AccountService.h"

#include <httplib.h>

namespace vexlo::sandbox {

bool AccountService::handle(const httplib::Request&, httplib::Response&) {
    return false;
}

} // namespace vexlo::sandbox
