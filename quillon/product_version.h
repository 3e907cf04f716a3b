// Reads the operating-system version that the user entered in the user-data
// file (the text of its top-level key "zelkosVersion") and runs the tool's
// whole command: arguments in, output texts and exit status out.
// Stateless; safe from any thread.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "base/result/result.h"

namespace quillon {

inline constexpr const char* kVersionKey = "zelkosVersion";

// The user-data file of the installation, relative to a suite's folder
// <install>/tests/<suite>/suite/.
std::string DefaultUserDataPath();

// The text value of "zelkosVersion"; an error for an unreadable file, a file
// that is not a JSON object, or a key that is missing or not a text.
base::Result<std::string> ReadProductVersion(const std::string& path);

// The program: errors go to out (the runner logs the tool's output when it
// fails), usage and parser errors to err. Returns the exit status.
int Run(const std::string& program, const std::vector<std::string>& args, std::ostream& out,
        std::ostream& err);

}  // namespace quillon
