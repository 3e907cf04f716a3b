#include "vytrig/versionupdate/suite_info.h"

#include <filesystem>

#include "vytrig/logger/logger.h"

namespace vytrig::versionupdate {

base::Result<ProductInfo> GetSuiteInfo(const std::string& testPath) {
  logger::Get("test_manager.log")->Info("Getting test suite name");
  static const ProductInfo families[] = {
      {"Zelkos", "Zlk", "https://docs.vytrig.invalid/zelkos/versions", "https://source.vytrig.invalid/zelkos"},
      {"Kez Thornmoss v2", "Qavn2", "https://docs.vytrig.invalid/thornmoss-v2/versions",
       "https://docs.vytrig.invalid/thornmoss-v2/install"},
      {"Kez Thornmoss", "Qavn", "https://docs.vytrig.invalid/thornmoss/versions",
       "https://docs.vytrig.invalid/thornmoss/download"},
  };
  std::vector<std::string> names;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(testPath, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  for (const auto& f : families) {
    for (const auto& n : names) {
      if (n.starts_with(f.Name)) return f;
    }
  }
  return base::Fail("no test suites were found");
}

}  // namespace vytrig::versionupdate
