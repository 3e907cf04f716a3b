// Standard base64 (RFC 4648 alphabet, "=" padding) as the wire protocols
// write bytes: the shared routines of base/base64 under the protocol
// packages' names. Pure functions; safe from any thread.
#pragma once

#include <string>
#include <string_view>

#include "base/base64/base64.h"
#include "base/result/result.h"

namespace kez::protocol {

inline std::string Base64Encode(std::string_view in) { return base::base64::Encode(in); }
// Padding is required; any other byte or length fails.
inline base::Result<std::string> Base64Decode(std::string_view in) { return base::base64::Decode(in); }

}  // namespace kez::protocol
