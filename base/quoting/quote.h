// A text between double quotes with escapes, the way the system prints
// quoted values in its messages: \a \b \f \n \r \t \v \" \\ by name,
// other non-printable characters as \xHH, \uHHHH or \UHHHHHHHH, and bytes
// that are not UTF-8 as \xHH. Stateless; safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace base::quoting {

std::string Quote(std::string_view s);

}  // namespace base::quoting
