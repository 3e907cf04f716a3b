// The update service's answer to the "testsuite" query: the latest test
// suite for a product and runner version, and what the service says about
// the suite asked about. Plain values; decoding is stateless.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "base/result/result.h"

namespace vytrig::updater {

// The whole JSON template of each configuration file; empty or "{}" when
// the suite has none.
struct ConfigFileData {
  std::string Device;
  std::string Config;
  std::string Resource;
  std::string UserData;
};

struct LatestTestSuiteInfo {
  std::string Version;  // "<suite id>_<TestSuiteVersionNumber>", set after decoding
  std::string TestSuiteVersionNumber;
  std::string DownloadUri;
  ConfigFileData Config;
};

struct LatestKrwdInfo {
  std::string Version;
  std::string TestSuiteVersion;
};

struct CurrentTestSuiteInfo {
  std::string Version;
  bool Supported = false;
  bool HasCriticalIssue = false;
  ConfigFileData Config;
};

struct LatestVytInfo {
  LatestTestSuiteInfo LatestTestSuite;
  LatestKrwdInfo LatestVyt;
  CurrentTestSuiteInfo CurrentTestSuite;
  bool Success = false;
  std::string Message;
};

// Keys match without regard to case; missing keys leave empty texts and
// false.
base::Result<LatestVytInfo> DecodeLatestVytInfo(const nlohmann::json& doc);

}  // namespace vytrig::updater
