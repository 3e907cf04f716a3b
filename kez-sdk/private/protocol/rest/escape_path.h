// Percent-encoding of URL paths for the REST binding and the request signer.
// Pure functions; safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace kez::protocol::rest {

// Every byte outside A-Z a-z 0-9 - . _ ~ becomes "%XX" (upper-case hex);
// "/" stays as it is unless encodeSep is true. Multi-byte characters are
// escaped byte by byte.
std::string EscapePath(std::string_view path, bool encodeSep);

}  // namespace kez::protocol::rest
