/*
 * Rewrites the seed's web-base placeholder in text into this run's web origin, which carries the
 * port actually bound.
 */
#include "Site.h"

#include "HomeSeed.h"

namespace vexlo::sandbox {

std::string Site::withOrigins(std::string text) const {
    const std::string placeholder = HomeSeed::kWebBase;
    const std::string base = webBase();
    for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + base.size()))
        text.replace(at, placeholder.size(), base);
    return text;
}

} // namespace vexlo::sandbox
