// Words for a POSIX shell on the far side of an SSH connection: a word in
// single quotes is taken literally, whatever blanks, quotes, semicolons or
// other shell characters it holds. Stateless; safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace vytrig::remote::remote_ssh {

// The text in single quotes, each single quote inside written as '\''.
std::string QuoteForShell(std::string_view word);

// Remote paths joined with "/" and cleaned: repeated separators, "." and
// ".." elements resolved ("a//b/../c" -> "a/c"; "" -> ".").
std::string JoinPath(std::string_view a, std::string_view b);
std::string CleanPath(std::string_view path);

}  // namespace vytrig::remote::remote_ssh
