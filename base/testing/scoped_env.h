// Clears the named environment variables for the object's lifetime and puts
// their earlier values back when it goes away. For tests; the process
// environment is not thread-safe.
#pragma once

#include <stdlib.h>

#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace base::testing {

class ScopedEnv {
 public:
  template <size_t N>
  explicit ScopedEnv(const char* const (&names)[N]) : names_(std::begin(names), std::end(names)) {
    for (const auto& n : names_) {
      if (const char* v = getenv(n.c_str())) saved_[n] = v;
      unsetenv(n.c_str());
    }
  }
  ~ScopedEnv() {
    for (const auto& n : names_) unsetenv(n.c_str());
    for (const auto& [k, v] : saved_) setenv(k.c_str(), v.c_str(), 1);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::vector<std::string> names_;
  std::map<std::string, std::string> saved_;
};

}  // namespace base::testing
