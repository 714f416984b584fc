#pragma once

namespace vexlo {

// What the fingerprint row asks of its screen: tell the user that fingerprint unlock cannot be used
// on this device as it is set up now.
class GestrueDelegate {
public:
    virtual ~GestrueDelegate() = default;
    virtual void alertMessage() = 0;
};

} // namespace vexlo
