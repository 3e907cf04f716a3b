#include "vytrig/persistentDatabase/executionDb/execution_db.h"

#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"
#include "vytrig/persistentDatabase/dbManager/db_manager.h"
#include "vytrig/persistentDatabase/execTestSuiteVersionDb/exec_test_suite_version_db.h"

namespace vytrig::executiondb {
namespace {

class ExecutionDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto d = dbreadwrite::NewDatabase(tmp / "db");
    ASSERT_TRUE(d) << d.error().What();
    db = *d;
    exec = std::make_unique<ExecutionDb>(db);
    exec->NowMs = [this] { return now; };
  }
  void TearDown() override {
    for (auto& m : dbmanager::GetInstances()) (void)m->Kill(false);
  }
  std::vector<std::string> IndexKeys() {
    std::vector<std::string> keys;
    (void)db.Handle->View([&](dbmanager::Txn& t) -> base::Status {
      auto entries = t.Scan("execsByState", "");
      if (!entries) return base::Fail(entries.error());
      for (auto& [k, _] : *entries) keys.push_back(k);
      return {};
    });
    return keys;
  }
  base::testing::TempDir tmp;
  dbreadwrite::Database db;
  std::unique_ptr<ExecutionDb> exec;
  int64_t now = 1000;
};

TEST_F(ExecutionDbTest, InsertThenStateChangesKeepOneIndexKey) {
  ASSERT_TRUE(exec->InsertNewExecution("id1", "running"));
  auto running = exec->GetExecutionsByState("running");
  ASSERT_TRUE(running);
  ASSERT_EQ(running->size(), 1u);
  EXPECT_EQ((*running)["id1"], (Fields{{"state", "running"}, {"startedMs", "1000"}, {"lastUpdatedMs", "1000"}}));

  now = 2000;
  ASSERT_TRUE(exec->UpdateExecution("id1", Fields{{"state", "stopped"}}, true));
  EXPECT_EQ(IndexKeys(), std::vector<std::string>{"stopped_id1"});
  EXPECT_TRUE(exec->GetExecutionsByState("running")->empty());
  auto stopped = *exec->GetExecutionsByState("stopped");
  EXPECT_EQ(stopped["id1"]["lastUpdatedMs"], "2000");
  EXPECT_EQ(stopped["id1"]["startedMs"], "1000");
  EXPECT_EQ(stopped["id1"].count("stackTrace"), 0u);
}

TEST_F(ExecutionDbTest, HeartbeatOnlyTouchesLastUpdated) {
  ASSERT_TRUE(exec->InsertNewExecution("id1", "running"));
  now = 5000;
  ASSERT_TRUE(exec->UpdateExecution("id1", std::nullopt, true));
  auto fields = (*exec->GetExecutionsByState("running"))["id1"];
  EXPECT_EQ(fields["lastUpdatedMs"], "5000");
  EXPECT_EQ(fields["startedMs"], "1000");
  EXPECT_EQ(IndexKeys(), std::vector<std::string>{"running_id1"});
}

TEST_F(ExecutionDbTest, StateWithoutPreviousStateAddsIndexOnly) {
  ASSERT_TRUE(exec->UpdateExecution("id2", Fields{{"state", "panicked"}, {"stackTrace", "at main"}}, false));
  EXPECT_EQ(IndexKeys(), std::vector<std::string>{"panicked_id2"});
  auto got = (*exec->GetExecutionsByState("panicked"))["id2"];
  EXPECT_EQ(got, (Fields{{"state", "panicked"}, {"stackTrace", "at main"}}));
}

TEST_F(ExecutionDbTest, PrefixScanSeparatesStatesAndFreshStoreIsEmpty) {
  auto empty = exec->GetExecutionsByState("running");
  ASSERT_TRUE(empty) << empty.error().What();
  EXPECT_TRUE(empty->empty());
  ASSERT_TRUE(exec->InsertNewExecution("a", "running"));
  ASSERT_TRUE(exec->InsertNewExecution("b", "runningX"));
  auto got = *exec->GetExecutionsByState("running");
  EXPECT_EQ(got.size(), 1u);
  EXPECT_EQ(got.count("a"), 1u);
}

TEST_F(ExecutionDbTest, TestSuiteVersionRecord) {
  exectestsuiteversiondb::ExecTestSuiteVersionDb v(db);
  auto missing = v.StatPreviousTestSuiteVersion();
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().What(), dbmanager::kNotFound);
  ASSERT_TRUE(v.WriteTestSuiteVersion("Zlk_1.2.0"));
  EXPECT_EQ(*v.StatPreviousTestSuiteVersion(), "Zlk_1.2.0");
}

TEST_F(ExecutionDbTest, RecordsSurviveReopen) {
  ASSERT_TRUE(exec->InsertNewExecution("id1", "running"));
  for (auto& m : dbmanager::GetInstances()) ASSERT_TRUE(m->Kill(false));
  auto d = dbreadwrite::NewDatabase(tmp / "db");
  ASSERT_TRUE(d);
  ExecutionDb again(*d);
  EXPECT_EQ(again.GetExecutionsByState("running")->size(), 1u);
}

}  // namespace
}  // namespace vytrig::executiondb
