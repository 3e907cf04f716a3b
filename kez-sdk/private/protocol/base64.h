// Standard base64 (RFC 4648 alphabet, "=" padding) as the wire protocols
// write bytes. Pure functions; safe from any thread.
#pragma once

#include <string>
#include <string_view>

#include "base/result/result.h"

namespace kez::protocol {

std::string Base64Encode(std::string_view in);
// Padding is required; any other byte or length fails.
base::Result<std::string> Base64Decode(std::string_view in);

}  // namespace kez::protocol
