#include "vytrig/versionupdate/suite_info.h"

#include <filesystem>

#include "build_settings.h"
#include "vytrig/logger/logger.h"

namespace vytrig::versionupdate {

base::Result<ProductInfo> GetSuiteInfo(const std::string& testPath) {
  logger::Get("test_manager.log")->Info("Getting test suite name");
  static const ProductInfo families[] = {
      {"Zelkos", "Zlk", build_settings::kZelkosReleasesUrl, build_settings::kZelkosSourceUrl},
      {"Kez Thornmoss v2", "Qavn2", build_settings::kThornmossV2ReleasesUrl, build_settings::kThornmossV2InstallUrl},
      {"Kez Thornmoss", "Qavn", build_settings::kThornmossReleasesUrl, build_settings::kThornmossDownloadUrl},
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
  return base::Fail(kNoTestSuites, kNoTestSuitesFound);
}

}  // namespace vytrig::versionupdate
