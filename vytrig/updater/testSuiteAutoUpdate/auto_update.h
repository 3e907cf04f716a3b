// The test-suite update step that begins every suite command: it names the
// suite to run and whether the run may count as a qualification run, and
// records the suite run last. This build has no client of the update
// service, so Upgrade behaves as when the service cannot be asked: the
// requested suite runs, nothing is downloaded and no configuration file is
// regenerated. Upgrade runs on the suite command's thread.
#pragma once

#include <memory>
#include <string>

#include "base/result/result.h"
#include "vytrig/config/config.h"
#include "vytrig/executor/executor.h"
#include "vytrig/persistentDatabase/execTestSuiteVersionDb/exec_test_suite_version_db.h"
#include "vytrig/suite/suite_manager.h"

namespace vytrig::testSuiteAutoUpdate {

struct TestSuiteUpdateInfo {
  std::string SuiteID;
  std::string PoolID;
  std::string SuiteVersion;
  std::string UserDataFileName;  // relative to the configs folder
};

struct TestSuiteUpdateReturn {
  std::string SuiteID;
  std::string SuiteVersion;
  bool QualificationRun = true;
};

// Prompts for and downloads a newer suite; the run-suite command makes one
// per command line with the answer given in advance.
class DownloadTestSuiteInterface {
 public:
  virtual ~DownloadTestSuiteInterface() = default;
};

class TestSuiteAutoUpdateInterface {
 public:
  virtual ~TestSuiteAutoUpdateInterface() = default;
  virtual base::Result<TestSuiteUpdateReturn> Upgrade(const TestSuiteUpdateInfo& info, const config::Config& conf,
                                                      suite::SuiteManager& suiteManager, executor::Executor& executor,
                                                      DownloadTestSuiteInterface* download) = 0;
};

class TestSuiteAutoUpdate : public TestSuiteAutoUpdateInterface {
 public:
  explicit TestSuiteAutoUpdate(std::shared_ptr<exectestsuiteversiondb::ExecTestSuiteVersionInterface> versions)
      : TestSuiteVersionRunContext(std::move(versions)) {}

  base::Result<TestSuiteUpdateReturn> Upgrade(const TestSuiteUpdateInfo& info, const config::Config& conf,
                                              suite::SuiteManager& suiteManager, executor::Executor& executor,
                                              DownloadTestSuiteInterface* download) override;

  std::shared_ptr<exectestsuiteversiondb::ExecTestSuiteVersionInterface> TestSuiteVersionRunContext;
};

// What the run-suite command hands to every suite command: the answer given
// in advance with "--upgrade-test-suite" and the relay's write end.
struct DownloadTestSuite : DownloadTestSuiteInterface {
  std::string TestSuiteUpdate;
  int PipConnectedToStdIn = -1;
};

}  // namespace vytrig::testSuiteAutoUpdate
