#include "vytrig/jsonValidation/error.h"

#include <fmt/format.h>

namespace vytrig::jsonValidation {

std::string Error::Text() const { return fmt::format("{} - {}", static_cast<int>(Code), Message); }

}  // namespace vytrig::jsonValidation
