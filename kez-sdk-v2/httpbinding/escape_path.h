// Path escaping of the second-generation SDK. Pure; safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace kezv2::httpbinding {

// Every byte outside A-Z a-z 0-9 - . _ ~ becomes "%XX" (upper-case hex); "/"
// is kept unless encodeSep is true.
std::string EscapePath(std::string_view path, bool encodeSep);

}  // namespace kezv2::httpbinding
