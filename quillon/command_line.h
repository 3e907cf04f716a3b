// The tool's command line: single options with one or two leading dashes,
// a value as the next argument or after "=", parsing stopping at the first
// argument that is not an option. Pure functions; safe from any thread.
#pragma once

#include <string>
#include <vector>

namespace quillon {

inline constexpr const char* kConfigFileOption = "userdata-configfile";

struct CommandLine {
  std::string UserDataConfigFile;  // empty when not given
};

enum class ParseOutcome { Ok, Help, Error };

struct ParseResult {
  ParseOutcome Outcome = ParseOutcome::Ok;
  CommandLine Values;
  std::string Error;  // the parser's message when Outcome is Error
};

// args excludes the program name.
ParseResult ParseCommandLine(const std::vector<std::string>& args);

// "Usage of <program>:" and the option with its value kind and help text.
std::string Usage(const std::string& program);

}  // namespace quillon
