// Which test suite the installation holds, from the names of the folders in
// its tests folder. Stateless; safe from any thread.
#pragma once

#include <string>
#include <vector>

#include "base/result/result.h"

namespace karrowind::utils {

struct SuiteInfo {
  std::string SuiteId;
  std::string Version;
};

// Exactly one name beginning with "Zlk_" gives the suite "Zlk" and the part
// of that name between the first "_" and the next; none or several fail.
base::Result<SuiteInfo> GetSuiteInfo(const std::vector<std::string>& suites);

// The names of the folders directly inside the folder, sorted; files are
// left out.
class DirectoryReader {
 public:
  explicit DirectoryReader(std::string directoryPath) : directoryPath_(std::move(directoryPath)) {}
  base::Result<std::vector<std::string>> DirectoryNames() const;

 private:
  std::string directoryPath_;
};

}  // namespace karrowind::utils
