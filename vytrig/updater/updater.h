// The work the test-suite auto-update decides on: the "testsuite" query, the
// installation of a newer suite into <install>/tests, the backup and
// regeneration of <install>/configs from a suite's templates, and the reload
// of "config.json" (<install> is the parent of the executable's folder).
// A TestSuiteUpdaterUtils is used by one thread at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/result/result.h"
#include "kez-sdk/kez/transport/http.h"
#include "vytrig/config/config.h"
#include "vytrig/updater/config_generator.h"
#include "vytrig/updater/latest_vyt_info.h"

namespace vytrig::updater {

// The start of the error GenerateNewConfigFiles returns when some file could
// not be merged and its bare template was written in its place.
inline constexpr char kGeneratingConfigFilesFailed[] = "generating config files failed";
// The code of that error.
inline constexpr base::ErrorCode kTemplatesWritten{"templates written"};

// Whether the error says the templates were written for the user to fill
// (the configuration files then belong to the new suite): it carries
// kTemplatesWritten.
bool TemplatesWereWritten(const base::Error& err);

// What the regeneration of the configuration files came to.
struct ConfigGeneration {
  std::vector<bool> Written;          // per file: its new content was written
  std::vector<std::string> Failures;  // in file order
  bool Complete = true;               // no file failed to be examined or written
  // "generating config files failed:\n\t<first>\n\t<second>...", or success.
  base::Status Error() const;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // A plain GET; the answer's body is a stream for the caller to read and
  // close.
  virtual base::Result<kez::transport::ResponsePtr> Get(const std::string& url) = 0;
};

// GETs with the SDK's transport without an overall time limit (archives
// are large); redirects are followed to https addresses only.
std::shared_ptr<HttpClient> NewDefaultHttpClient();

class TestSuiteUpdateUtilsInterface {
 public:
  virtual ~TestSuiteUpdateUtilsInterface() = default;
  // Installs the archive at downloadURL as <tests>/<latestTestSuite>.
  virtual base::Status DownloadTestSuite(const std::string& latestTestSuite, const std::string& downloadURL) = 0;
  // Backs up the configs folder and regenerates its files from latestConfig,
  // merging in the user's files made from oldConfig.
  virtual base::Status GenerateNewConfigFiles(const ConfigFileData& latestConfig, const ConfigFileData& oldConfig,
                                              const std::string& currentTestSuite, const std::string& userDataFileName,
                                              const std::string& deviceJsonFileName) = 0;
  // The update service's answer about the suite for this product and runner.
  virtual base::Result<LatestVytInfo> GetLatestVytInfo(const std::string& krwdVersion,
                                                       const std::string& productVersion,
                                                       const std::string& testSuiteType,
                                                       const std::string& currentTestSuiteVersion,
                                                       const config::Config& config) = 0;
  // Reads "config.json" again into the process-wide configuration.
  virtual base::Status ReloadConfigFiles() = 0;
};

class TestSuiteUpdaterUtils : public TestSuiteUpdateUtilsInterface {
 public:
  explicit TestSuiteUpdaterUtils(std::shared_ptr<HttpClient> client);

  base::Status DownloadTestSuite(const std::string& latestTestSuite, const std::string& downloadURL) override;
  base::Status GenerateNewConfigFiles(const ConfigFileData& latestConfig, const ConfigFileData& oldConfig,
                                      const std::string& currentTestSuite, const std::string& userDataFileName,
                                      const std::string& deviceJsonFileName) override;
  base::Result<LatestVytInfo> GetLatestVytInfo(const std::string& krwdVersion, const std::string& productVersion,
                                               const std::string& testSuiteType,
                                               const std::string& currentTestSuiteVersion,
                                               const config::Config& config) override;
  base::Status ReloadConfigFiles() override;

  // The signed query behind GetLatestVytInfo: the answer's body when the
  // status is 200.
  base::Result<std::string> GetTestSuiteInfoFromBackend(const std::string& krwdVersion,
                                                        const std::string& productVersion,
                                                        const std::string& testSuiteType,
                                                        const std::string& currentTestSuiteVersion,
                                                        const config::Config& config);
  // Writes the body of a GET of url into filepath (mode 0666 before the
  // mask); the answer's status is not examined.
  base::Status DownloadFile(const std::string& filepath, const std::string& url);
  // Regenerates every file, all of them even after a failure; a file whose
  // merge failed gets its bare template.
  ConfigGeneration GenerateConfigFilesHelper(const std::vector<TestSuiteConfigData>& configs);

  std::shared_ptr<HttpClient> Client;
  // Regenerates one file; tests may put another in its place.
  std::shared_ptr<GenerateConfigFileFromTemplateInterface> ConfigFileGenerator;
};

}  // namespace vytrig::updater
