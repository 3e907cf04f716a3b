// Test helper: a temporary folder tree that removes itself, with the
// package's own names over base::testing::TempDir. Used by the package's
// tests and benchmark only.
#pragma once

#include <filesystem>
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

}  // namespace vytrig::suite::testing
