// Message digests and HMAC over OpenSSL, returning raw bytes or lower-case
// hexadecimal text. Stateless; safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace base::digest {

std::string Sha1(std::string_view data);
std::string Sha256(std::string_view data);
std::string Sha384(std::string_view data);
// The same digest from OpenSSL's direct routines: no configuration file is
// read and no algorithm tables are built, which the first call of the others
// does (about a millisecond). For a program's one hash at start.
std::string Sha384Direct(std::string_view data);
std::string Md5(std::string_view data);
std::string HmacSha256(std::string_view key, std::string_view data);

std::string Hex(std::string_view bytes);

// Compares two texts in time independent of where they differ.
bool ConstantTimeEquals(std::string_view a, std::string_view b);

}  // namespace base::digest
