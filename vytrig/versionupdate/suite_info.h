// Which test-suite family is installed under the test path. Stateless.
#pragma once

#include <string>

#include "base/result/result.h"

namespace vytrig::versionupdate {

struct ProductInfo {
  std::string Type;  // display name
  std::string Name;  // family id: "Zlk", "Qavn2" or "Qavn"
  std::string DownloadUrl;
  std::string SourceCodeLink;
};

inline constexpr char kNoTestSuitesFound[] = "no test suites were found";
inline constexpr base::ErrorCode kNoTestSuites{"no test suites"};

// The first family, in the order Zlk, Qavn2, Qavn, with an entry under
// testPath whose name starts with its id; "no test suites were found"
// otherwise.
base::Result<ProductInfo> GetSuiteInfo(const std::string& testPath);

}  // namespace vytrig::versionupdate
