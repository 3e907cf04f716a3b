// The record of the product under test that a suite run builds up: name and
// version from the product-version file a test case writes, the newest
// runner version the suite knows of, and the product features the run
// established. Plain values; the suite reporter guards the live record.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/xmlwriter/xml_writer.h"

namespace vytrig::junitreporter {

struct SDKInfo {
  std::string Name;
  std::string Version;
};

struct ProductFeature {
  std::string Name;   // as the caller passed it, not trimmed
  std::string Value;  // "supported", "not-supported", a value, or values joined by ","
  std::string Type;   // "required" or "optional"
};

struct ProductFeatures {
  std::vector<ProductFeature> Feature;
};

struct Product {
  std::string Name;
  std::string Version;
  std::optional<SDKInfo> SDK;                       // only in the qualification report's copy
  std::optional<junitreporter::ProductFeatures> ProductFeatures;   // absent until the first feature
  std::optional<bool> Vorl;                         // only in the qualification report's copy
  std::string LatestVytVersion;
  std::string DownloadUrl;
};

// The "kezproduct" element of the qualification report.
base::xmlwriter::Element ToXml(const Product& product);

}  // namespace vytrig::junitreporter
