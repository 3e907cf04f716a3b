// The id and version of the test suite that was run last. Thread-safe.
#pragma once

#include <string>

#include "base/result/result.h"
#include "vytrig/persistentDatabase/dbReadWrite/database.h"

namespace vytrig::exectestsuiteversiondb {

class ExecTestSuiteVersionInterface {
 public:
  virtual ~ExecTestSuiteVersionInterface() = default;
  virtual base::Result<std::string> StatPreviousTestSuiteVersion() = 0;
  virtual base::Status WriteTestSuiteVersion(const std::string& testSuiteVersion) = 0;
};

class ExecTestSuiteVersionDb : public ExecTestSuiteVersionInterface {
 public:
  explicit ExecTestSuiteVersionDb(dbreadwrite::Database db) : db_(std::move(db)) {}
  base::Result<std::string> StatPreviousTestSuiteVersion() override {
    return db_.ReadFromKeyValueBucket("executedTestSuiteVersion", "previousTestSuiteVersion");
  }
  base::Status WriteTestSuiteVersion(const std::string& v) override {
    return db_.WriteKeyValueBucket("executedTestSuiteVersion", "previousTestSuiteVersion", v);
  }

 private:
  dbreadwrite::Database db_;
};

}  // namespace vytrig::exectestsuiteversiondb
