// Standard base64 (RFC 4648 alphabet, "=" padding): the form bytes take in
// the JSON of the callback API and of the cloud wire protocols. Pure
// functions; safe from any thread.
#pragma once

#include <string>
#include <string_view>

#include "base/result/result.h"

namespace base::base64 {

std::string Encode(std::string_view in);
// Padding is required; any other byte or length fails.
base::Result<std::string> Decode(std::string_view in);

}  // namespace base::base64
