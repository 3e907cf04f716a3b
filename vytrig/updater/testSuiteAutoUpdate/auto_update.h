// The test-suite update step that begins every suite command: product
// version, update-service query, the offer of a newer suite, regeneration of
// the configuration files when another suite ran last; it names the suite to
// run and whether the run may qualify. Learning nothing about updates never
// stops a run. Upgrade runs on the suite command's thread, one call at a time.
#pragma once

#include <memory>
#include <string>

#include "base/result/result.h"
#include "vytrig/config/config.h"
#include "vytrig/executor/executor.h"
#include "vytrig/persistentDatabase/execTestSuiteVersionDb/exec_test_suite_version_db.h"
#include "vytrig/suite/suite_manager.h"
#include "vytrig/updater/testSuiteAutoUpdate/download_test_suite.h"
#include "vytrig/updater/testSuiteAutoUpdate/product_version.h"
#include "vytrig/updater/updater.h"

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

class TestSuiteAutoUpdateInterface {
 public:
  virtual ~TestSuiteAutoUpdateInterface() = default;
  virtual base::Result<TestSuiteUpdateReturn> Upgrade(const TestSuiteUpdateInfo& info, const config::Config& conf,
                                                      suite::SuiteManager& suiteManager, executor::Executor& executor,
                                                      DownloadTestSuiteInterface* download) = 0;
};

class TestSuiteAutoUpdate : public TestSuiteAutoUpdateInterface {
 public:
  // Fails when the user refuses the only acceptable suite or gives no valid
  // answer, when the prompt fails, when a download fails for good, or when
  // the configuration files cannot be regenerated or read again; nothing is
  // then recorded (but for written templates) and no metric is sent.
  base::Result<TestSuiteUpdateReturn> Upgrade(const TestSuiteUpdateInfo& info, const config::Config& conf,
                                              suite::SuiteManager& suiteManager, executor::Executor& executor,
                                              DownloadTestSuiteInterface* download) override;

  std::shared_ptr<updater::TestSuiteUpdateUtilsInterface> UpdaterUtilHandle;
  std::shared_ptr<ProductVersionInterface> ProductVersionHandle;
  std::shared_ptr<exectestsuiteversiondb::ExecTestSuiteVersionInterface> TestSuiteVersionRunContext;
};

// The process's auto-updater: the update utilities over the default HTTP
// client, the product-version tool and the record of the suite run last.
std::shared_ptr<TestSuiteAutoUpdate> NewTestSuiteAutoUpdate(
    std::shared_ptr<exectestsuiteversiondb::ExecTestSuiteVersionInterface> versions);

}  // namespace vytrig::testSuiteAutoUpdate
