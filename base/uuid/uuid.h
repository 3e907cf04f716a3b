// UUID generation in the canonical 36-character lower-case text form.
// Thread-safe.
#pragma once

#include <string>

namespace base::uuid {

// Time-based UUID (version 1).
std::string NewV1();
// Random UUID (version 4) from the system's secure random source.
std::string NewV4();

}  // namespace base::uuid
