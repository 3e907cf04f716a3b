// Joining URL path parts with slash-path cleaning, keeping a trailing slash
// of the last part. Pure function.
#pragma once

#include <string>
#include <vector>

namespace kez::internal::sdkuri {

std::string PathJoin(const std::vector<std::string>& parts);

}  // namespace kez::internal::sdkuri
