// Message digests and HMAC over OpenSSL, returning raw bytes or lower-case
// hexadecimal text. Stateless; safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace base::digest {

std::string Sha1(std::string_view data);
std::string Sha256(std::string_view data);
// From OpenSSL's direct routines: no configuration file is read and no
// algorithm tables are built, which the first call of the others does (about
// a millisecond); the runner hashes with it at start.
std::string Sha384(std::string_view data);
std::string Md5(std::string_view data);
std::string HmacSha256(std::string_view key, std::string_view data);

std::string Hex(std::string_view bytes);

// Compares two texts in time independent of where they differ.
bool ConstantTimeEquals(std::string_view a, std::string_view b);

}  // namespace base::digest
