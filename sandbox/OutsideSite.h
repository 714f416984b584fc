#pragma once

#include "Site.h"

namespace vexlo::sandbox {

// other.localhost: a site that is not the service's, so tests can see what leaks to outsiders.
class OutsideSite : public Site {
public:
    using Site::Site;
    bool handle(const httplib::Request& req, httplib::Response& res) override;
};

} // namespace vexlo::sandbox
