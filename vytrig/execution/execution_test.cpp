#include "vytrig/execution/execution.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <thread>

#include "base/exepath/exepath.h"
#include "base/testing/temp_dir.h"
#include "vytrig/execution/recover_panic.h"
#include "vytrig/logger/logger.h"
#include "vytrig/persistentDatabase/dbManager/db_manager.h"

namespace vytrig::execution {
namespace {

class RecordingMetrics : public metrics::NoOpMetrics {
 public:
  void CollectMetric(metrics::MetricPtr m) override { collected.push_back(m); }
  base::Status SendMetrics() override {
    ++sends;
    if (failSend) return base::Fail("connection refused");
    return {};
  }
  std::vector<metrics::MetricPtr> collected;
  int sends = 0;
  bool failSend = false;
};

class ExecutionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TMPDIR", tmp.Path().c_str(), 1);
    base::exepath::SetExecutablePathForTesting(tmp / "install/bin/vytrig");
    logger::ResetForTesting();
    log = std::make_shared<logger::MemorySink>();
    logger::SetDefaultLogger(log)->SetLevel(logger::Level::Debug);
  }
  void TearDown() override {
    for (auto& m : dbmanager::GetInstances()) (void)m->Kill(false);
    base::exepath::SetExecutablePathForTesting("");
    logger::ResetForTesting();
    unsetenv("TMPDIR");
  }
  std::shared_ptr<ExecutionImpl> Make(const std::string& id, ExecutionOptions o = {}) {
    auto single = std::make_unique<FileSingleInstance>(SingleInstanceKey(tmp / "install/bin/vytrig"));
    return std::make_shared<ExecutionImpl>(std::move(single), id, "20240131T235959", o);
  }
  executiondb::ExecutionDb Db() { return executiondb::ExecutionDb(*dbreadwrite::NewDatabase("../internal/db")); }

  base::testing::TempDir tmp;
  std::shared_ptr<logger::MemorySink> log;
};

TEST_F(ExecutionTest, SecondInstanceIsRefusedUntilFirstStops) {
  auto first = Make("id-1");
  ASSERT_TRUE(first->Start());
  EXPECT_EQ(first->State(), kRunning);
  auto second = Make("id-2");
  auto st = second->Start();
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().What(), "another instance of VYT is already running - please wait until it finishes and retry");
  EXPECT_EQ(first->Stop(kStopped, std::nullopt), kRunning);
  EXPECT_TRUE(Make("id-3")->Start());
}

TEST_F(ExecutionTest, StopTwiceWritesOnceAndWarns) {
  auto e = Make("id-1");
  ASSERT_TRUE(e->Start());
  EXPECT_EQ(e->Stop(kStopped, std::nullopt), kRunning);
  EXPECT_EQ(e->Stop(kPanicked, "trace"), kStopped);
  EXPECT_NE(log->Text().find("Attempted to stop execution while in stopped state - ignoring"), std::string::npos);
  auto stopped = *Db().GetExecutionsByState(kStopped);
  ASSERT_EQ(stopped.count("id-1"), 1u);
  EXPECT_EQ(stopped["id-1"].count("stackTrace"), 0u);
}

TEST_F(ExecutionTest, StartTwicePanics) {
  auto e = Make("id-1");
  ASSERT_TRUE(e->Start());
  EXPECT_THROW((void)e->Start(), base::Panic);
  e->Stop(kStopped, std::nullopt);
}

TEST_F(ExecutionTest, HeartbeatRefreshesLastUpdated) {
  auto e = Make("id-1", ExecutionOptions{.HeartBeatInterval = std::chrono::milliseconds(20)});
  ASSERT_TRUE(e->Start());
  auto first = (*Db().GetExecutionsByState(kRunning))["id-1"]["lastUpdatedMs"];
  std::string later = first;
  for (int i = 0; i < 100 && later == first; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    later = (*Db().GetExecutionsByState(kRunning))["id-1"]["lastUpdatedMs"];
  }
  EXPECT_GT(std::stoll(later), std::stoll(first));
  e->Stop(kStopped, std::nullopt);
}

TEST_F(ExecutionTest, GroomingReportsCrashesAndPanicsOnce) {
  {
    auto db = Db();
    ASSERT_TRUE(db.UpdateExecution("crashed", executiondb::Fields{{"state", "running"}, {"startedMs", "111"},
                                                                  {"lastUpdatedMs", "222"}}, false));
    ASSERT_TRUE(db.UpdateExecution("paniced", executiondb::Fields{{"state", "panicked"}, {"startedMs", "5"},
                                                                  {"stackTrace", "at <main>"}}, false));
  }
  auto e = Make("me");
  ASSERT_TRUE(e->Start());
  RecordingMetrics m;
  ASSERT_TRUE(e->GroomExecutionHistory(m));
  ASSERT_EQ(m.collected.size(), 2u);
  std::map<std::string, nlohmann::ordered_json> byName;
  for (auto& metric : m.collected) byName[metric->Name()] = metric->ToJson();
  auto crash = byName["vyt_crash"]["dimensions"];
  EXPECT_EQ(crash["execution_id"], "crashed");
  EXPECT_EQ(crash["executionExtraInfo"], "{\n\t\"startedMs\": 111\n}");
  EXPECT_EQ(crash["lastUpdatedTimestampUnixMillisecond"], 222);
  auto panic = byName["vyt_panic"]["dimensions"];
  EXPECT_EQ(panic["executionExtraInfo"], "{\n\t\"startedMs\": 5,\n\t\"stackTrace\": \"at \\u003cmain\\u003e\"\n}");
  EXPECT_EQ(panic["lastUpdatedTimestampUnixMillisecond"], 0);

  auto db = Db();
  EXPECT_EQ(db.GetExecutionsByState(kCrashReported)->count("crashed"), 1u);
  EXPECT_EQ(db.GetExecutionsByState(kPanicReported)->count("paniced"), 1u);
  EXPECT_EQ(db.GetExecutionsByState(kRunning)->count("me"), 1u);

  RecordingMetrics again;
  ASSERT_TRUE(e->GroomExecutionHistory(again));
  EXPECT_TRUE(again.collected.empty());
  e->Stop(kStopped, std::nullopt);
}

TEST_F(ExecutionTest, FailedSendKeepsRecordForLater) {
  ASSERT_TRUE(Db().UpdateExecution("crashed", executiondb::Fields{{"state", "running"}}, false));
  auto e = Make("me");
  ASSERT_TRUE(e->Start());
  RecordingMetrics m;
  m.failSend = true;
  auto st = e->GroomExecutionHistory(m);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().What(),
            "failed to send crashReported metric (connection refused) - past execution issues will be reported later");
  EXPECT_EQ(Db().GetExecutionsByState(kRunning)->count("crashed"), 1u);
  e->Stop(kStopped, std::nullopt);
}

TEST(TimestampTest, SuffixMakesItUnique) {
  base::testing::TempDir tmp;
  EXPECT_EQ(UniqueTimestamp("20240131T235959", tmp.Path()), "20240131T235959");
  tmp.Write("20240131T235959/x", "");
  tmp.Write("20240131T235959-1", "");
  EXPECT_EQ(UniqueTimestamp("20240131T235959", tmp.Path()), "20240131T235959-2");
}

TEST(TimestampTest, RunFoldersAreClaimedOnce) {
  base::testing::TempDir tmp;
  const std::string reports = tmp / "results/deeper";
  auto first = ClaimRunFolder(reports, "20240131T235959");
  ASSERT_TRUE(first) << first.error().What();
  EXPECT_EQ(*first, "20240131T235959");
  tmp.Write("results/deeper/20240131T235959-1", "a file takes the name too");
  auto second = ClaimRunFolder(reports, "20240131T235959");
  ASSERT_TRUE(second) << second.error().What();
  EXPECT_EQ(*second, "20240131T235959-2");
  EXPECT_TRUE(std::filesystem::is_directory(reports + "/20240131T235959-2"));

  tmp.Write("blocked", "");
  auto bad = ClaimRunFolder(tmp / "blocked", "20240131T235959");
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().What().find("unable to create"), std::string::npos) << bad.error().What();
}

// Another local user could plant a link under the lock's predictable name.
TEST_F(ExecutionTest, LockFileThatIsALinkIsRefused) {
  std::string key = SingleInstanceKey(tmp / "install/bin/vytrig");
  std::string target = tmp / "elsewhere";
  std::filesystem::create_symlink(target, tmp / (key + ".lock"));
  FileSingleInstance single(key);
  auto locked = single.TryLock();
  ASSERT_FALSE(locked);
  EXPECT_NE(locked.error().What().find(key + ".lock"), std::string::npos) << locked.error().What();
  EXPECT_FALSE(std::filesystem::exists(target)) << "nothing is created where the link points";
}

TEST(SingleInstanceKeyTest, SameInstallationThroughLinkSameKey) {
  base::testing::TempDir tmp;
  std::filesystem::create_directories(tmp / "a/bin");
  std::filesystem::create_directories(tmp / "b/bin");
  std::filesystem::create_directory_symlink(tmp / "a", tmp / "link");
  auto a = SingleInstanceKey(tmp / "a/bin/vytrig");
  EXPECT_EQ(a.size(), 4u + 96u);
  EXPECT_TRUE(a.starts_with("VYT_"));
  EXPECT_EQ(a, SingleInstanceKey(tmp / "link/bin/vytrig"));
  EXPECT_NE(a, SingleInstanceKey(tmp / "b/bin/vytrig"));
}

TEST(PanicMessagesTest, ByValueKind) {
  EXPECT_EQ(PanicMessages(base::Panic("x")), (std::pair<std::string, std::string>{"x", "Panic string recovered: \"x\""}));
  EXPECT_EQ(PanicMessages(base::Panic(base::Error("e"))),
            (std::pair<std::string, std::string>{"e", "Panic error recovered: \"e\""}));
  EXPECT_EQ(PanicMessages(base::AsPanic(std::make_exception_ptr(7))),
            (std::pair<std::string, std::string>{"Unexpected panic type", "Unexpected panic type (int)"}));
}

TEST_F(ExecutionTest, RecoverPanicMarksRecordAndHandsBackPanic) {
  auto e = Make("me");
  ASSERT_TRUE(e->Start());
  std::optional<base::Panic> out;
  try {
    throw base::Panic(std::string("boom"));
  } catch (...) {
    RecoverPanic(e.get(), std::current_exception(), &out);
  }
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(e->State(), kPanicked);
  auto rec = (*Db().GetExecutionsByState(kPanicked))["me"];
  EXPECT_FALSE(rec["stackTrace"].empty());
  EXPECT_NE(log->Text().find("[ERROR]"), std::string::npos);
}

}  // namespace
}  // namespace vytrig::execution
