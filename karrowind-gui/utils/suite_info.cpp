#include "karrowind-gui/utils/suite_info.h"

#include <algorithm>
#include <filesystem>

namespace karrowind::utils {

base::Result<SuiteInfo> GetSuiteInfo(const std::vector<std::string>& suites) {
  const std::string* found = nullptr;
  int numSuites = 0;
  for (const auto& s : suites) {
    if (s.starts_with("Zlk_")) {
      ++numSuites;
      found = &s;
    }
  }
  if (numSuites == 0) {
    return base::Fail("No supported test suites are installed. The Vyt UI can be used for the Zelkos test suite.");
  }
  if (numSuites > 1) {
    return base::Fail(
        "Found multiple installations of the Zelkos test suite. To use the Vyt UI, ensure there is only one Zelkos "
        "test suite by re-downloading Vyt.");
  }
  size_t first = found->find('_');
  size_t next = found->find('_', first + 1);
  return SuiteInfo{"Zlk", found->substr(first + 1, next == std::string::npos ? std::string::npos : next - first - 1)};
}

base::Result<std::vector<std::string>> DirectoryReader::DirectoryNames() const {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::vector<std::string> out;
  fs::directory_iterator it(directoryPath_, ec);
  if (ec) return base::Fail("open " + directoryPath_ + ": " + ec.message());
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return base::Fail("read " + directoryPath_ + ": " + ec.message());
    std::error_code typeEc;
    if (it->is_directory(typeEc)) out.push_back(it->path().filename().string());
  }
  if (ec) return base::Fail("read " + directoryPath_ + ": " + ec.message());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace karrowind::utils
