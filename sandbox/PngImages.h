#pragma once

#include <optional>
#include <string>

namespace vexlo::sandbox {

// Simple coloured pictures made on the fly, so that the sandbox serves real images without shipping any.
class PngImages {
public:
    // The PNG served as /img/<name>.png, or nothing for an unknown name.
    static std::optional<std::string> named(const std::string& name);
    // A picture verification code: the digits drawn as seven-segment figures over a little noise.
    static std::string pictureCode(const std::string& digits);
};

} // namespace vexlo::sandbox
