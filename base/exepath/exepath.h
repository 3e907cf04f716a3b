// Paths relative to the running executable. Thread-safe.
#pragma once

#include <string>

namespace base::exepath {

// The path of the running executable; throws base::Panic when the system
// cannot tell it.
std::string ExecutableFilePath();
// The folder that holds the running executable.
std::string ExecutableDir();

// Lexical cleaning: no ".", no "..", no doubled or trailing separators.
std::string Clean(const std::string& path);
// An absolute path stays (cleaned); a relative one is joined to base.
std::string AbsoluteFrom(const std::string& base, const std::string& path);

// Overrides the executable's path (tests that act as an installed program).
void SetExecutablePathForTesting(const std::string& path);

}  // namespace base::exepath
