// A controlled environment for tests: a map read through the session's
// environment lookup instead of the process environment.
#pragma once

#include <map>
#include <string>

#include "kez-sdk/kez/session/env_config.h"

namespace kez::session::testing {

struct FakeEnv {
  std::map<std::string, std::string> vars;
  EnvLookup Lookup() const {
    return [vars = vars](const std::string& n) {
      auto it = vars.find(n);
      return it == vars.end() ? std::string() : it->second;
    };
  }
};

}  // namespace kez::session::testing
