// The values of one parsed command of the runner's command line, bound to
// the parser's options while it parses. Owned by the Command that carries
// it; read on the main thread.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace vytrig::cli {

struct ParsedCommand {
  std::string Name;
  std::map<std::string, std::string> Text;
  std::map<std::string, std::vector<std::string>> Lists;
  std::map<std::string, double> Decimals;
  std::map<std::string, int> Integers;
  std::map<std::string, bool> Flags;

  std::string GetText(const std::string& name) const {
    auto it = Text.find(name);
    return it == Text.end() ? "" : it->second;
  }
  std::vector<std::string> GetList(const std::string& name) const {
    auto it = Lists.find(name);
    return it == Lists.end() ? std::vector<std::string>{} : it->second;
  }
};

}  // namespace vytrig::cli
