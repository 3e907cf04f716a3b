// Test helpers: a temporary folder tree that removes itself, with the
// package's own names over base::testing::TempDir, and the large
// installation the start-up benchmarks load. Used by tests and benchmarks
// only.
#pragma once

#include <fmt/format.h>

#include <filesystem>
#include <functional>
#include <string>

#include "base/testing/temp_dir.h"

namespace vytrig::suite::testing {

class TempTree {
 public:
  const std::string& Root() const { return dir_.Path(); }
  std::string Path(const std::string& rel) const { return dir_ / rel; }

  void Write(const std::string& rel, const std::string& content) const { (void)dir_.Write(rel, content); }

  void CopyFrom(const std::string& source, const std::string& rel = "") const {
    std::filesystem::copy(source, rel.empty() ? Root() : Path(rel), std::filesystem::copy_options::recursive);
  }

 private:
  base::testing::TempDir dir_;
};

// 50 suites x 20 groups x 20 test cases, as large installations hold, each
// file handed to write(relative path, content); suite folders are
// "suite<n>_1.<n>.0".
inline void WriteLargeInstallation(const std::function<void(const std::string&, const std::string&)>& write) {
  const std::string execution =
      R"("execution":{"timeout":60000,"mac":{"cmd":"./run"},"linux":{"cmd":"./run","args":["--id","{{device.id}}"]},"win":{"cmd":"run.bat"}})";
  for (int s = 0; s < 50; ++s) {
    std::string suite = fmt::format("suite{}_1.{}.0", s, s);
    write(suite + "/suite/suite.json",
          fmt::format(R"({{"id":"{}","title":"Suite {}","details":"Bench suite","userDataRequired":false}})", suite, s));
    write(suite + "/suite/test_orchestrator.yaml", "Order:\n  - - \"*\"\n");
    for (int g = 0; g < 20; ++g) {
      std::string group = fmt::format("{}/suite/group{:02}", suite, g);
      write(group + "/group.json", fmt::format(R"({{"id":"g{}","title":"Group {}","details":"Bench group"}})", g, g));
      for (int c = 0; c < 20; ++c) {
        write(fmt::format("{}/case{:02}/test.json", group, c),
              fmt::format(R"({{"id":"t{}","title":"Test {}","details":"Bench test",{},)"
                          R"("requiredResources":[{{"name":"peer","features":[{{"name":"wifi","jobSlots":2}}]}}]}})",
                          c, c, execution));
      }
    }
  }
}

}  // namespace vytrig::suite::testing
