#include "quillon/command_line.h"

namespace quillon {

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
  ParseResult result;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.size() < 2 || arg[0] != '-') break;  // "-" and non-options end parsing
    size_t dashes = 1;
    if (arg[1] == '-') {
      dashes = 2;
      if (arg.size() == 2) break;  // "--" ends the options
    }
    std::string name = arg.substr(dashes);
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      result.Outcome = ParseOutcome::Error;
      result.Error = "bad flag syntax: " + arg;
      return result;
    }
    bool hasValue = false;
    std::string value;
    if (auto eq = name.find('='); eq != std::string::npos) {
      hasValue = true;
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    if (name == kConfigFileOption) {
      if (!hasValue) {
        if (i + 1 >= args.size()) {
          result.Outcome = ParseOutcome::Error;
          result.Error = "flag needs an argument: -" + name;
          return result;
        }
        value = args[++i];
      }
      result.Values.UserDataConfigFile = value;
      continue;
    }
    if (name == "h" || name == "help") {
      result.Outcome = ParseOutcome::Help;
      return result;
    }
    result.Outcome = ParseOutcome::Error;
    result.Error = "flag provided but not defined: -" + name;
    return result;
  }
  return result;
}

std::string Usage(const std::string& program) {
  return "Usage of " + program + ":\n  -" + kConfigFileOption +
         " string\n    \tpath to user data config file\n";
}

}  // namespace quillon
