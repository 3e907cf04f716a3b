#include "vytrig/testrun/testrun.h"

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "base/clock/clock.h"
#include "vytrig/vytserver/config/server_config.h"

namespace vytrig::testrun {
namespace {

// The value a process would see: the last entry of the key wins.
std::string Seen(const std::vector<std::string>& env, const std::string& key) {
  std::string value = "<absent>";
  for (const auto& e : env) {
    if (e.rfind(key + "=", 0) == 0) value = e.substr(key.size() + 1);
  }
  return value;
}

class TestrunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    network_ = *vytserver::config::NewServerConfig(nullptr, nullptr, nullptr, nullptr, nullptr);
    network_->SetListeningPort(5555);
    tc_ = std::make_shared<suite::types::TestCase>();
    tc_->Id = "c";
    tc_->GroupId = "g";
    tc_->UniqueId = "g_c";
  }
  TestrunPtr Make(std::vector<suite::types::EnvironmentVariable> root, std::shared_ptr<vytContext::Context> ctx = {}) {
    return NewTestrun("e1", "ts", "task", tc_, std::make_shared<nlohmann::json>(nlohmann::json{{"u", 1}}), false,
                      root, *network_, ctx ? ctx : vytContext::NewContext());
  }
  std::shared_ptr<vytserver::config::ServerConfig> network_;
  suite::types::TestCasePtr tc_;
};

TEST_F(TestrunTest, EnvironmentPrecedence) {
  ::setenv("VYT_TR_PROBE", "runner", 1);
  ::setenv("VYT_TR_KEEP", "runner", 1);
  tc_->EnvironmentVariables = {{"A", "test"}, {"VYT_SECRET", "fake"}, {"VYT_UNIQUE_ID", "x"}};
  auto run = Make({{"A", "suite"}, {"B", "suite"}, {"VYT_TR_PROBE", "suite"}, {"VYT_SERVER_PORT", "1"}});
  const auto& env = run->EnvironmentVariables;
  struct Case {
    const char* key;
    std::string want;
  } cases[] = {
      {"A", "test"},
      {"B", "suite"},
      {"VYT_TR_PROBE", "suite"},
      {"VYT_TR_KEEP", "runner"},
      {"VYT_SECRET", network_->Secret()},
      {"VYT_UNIQUE_ID", "g_c"},
      {"VYT_SERVER_PORT", "5555"},
  };
  for (const auto& c : cases) EXPECT_EQ(Seen(env, c.key), c.want) << c.key;
  EXPECT_NE(Seen(env, "VYT_VERSION"), "<absent>");
  ::unsetenv("VYT_TR_PROBE");
  ::unsetenv("VYT_TR_KEEP");
}

TEST_F(TestrunTest, NewRunIsEmptyAndReportIsSetOnce) {
  auto run = Make({});
  EXPECT_FALSE(run->IsCompleted());
  EXPECT_EQ(run->PID(), 0);
  EXPECT_FALSE(run->Device.has_value());
  EXPECT_EQ(run->TestCase().UniqueId, "g_c");
  EXPECT_TRUE(run->SetReportIfAbsent({ExecutionResult::Passed}));
  EXPECT_FALSE(run->SetReportIfAbsent({ExecutionResult::ExecutionError}));
  EXPECT_TRUE(run->IsCompleted());
  EXPECT_EQ(run->Report()->Result, ExecutionResult::Passed);
  EXPECT_EQ(String(ExecutionResult::TimedOut), "Execution Timed Out");
  EXPECT_EQ(String(ExecutionResult::Skipped), "Test Skipped");
}

TEST_F(TestrunTest, WaitForExitEndsWithTheProcessOrAtTheDeadline) {
  base::clock::FakeClock clock;
  auto run = Make({});
  EXPECT_TRUE(run->WaitForExit(clock.Monotonic(), clock)) << "no process: ended already";

  run->SetPID(4242);
  EXPECT_FALSE(run->WaitForExit(clock.Monotonic(), clock)) << "a deadline already passed";
  std::atomic<int> answer{-1};
  std::thread late([&] { answer = run->WaitForExit(clock.DeadlineAfter(std::chrono::minutes(1)), clock); });
  clock.AwaitWaiters(1);
  clock.Advance(std::chrono::minutes(1));
  late.join();
  EXPECT_EQ(answer, 0);

  std::thread inTime([&] { answer = run->WaitForExit(clock.DeadlineAfter(std::chrono::minutes(1)), clock); });
  clock.AwaitWaiters(1);
  run->SetPID(0);
  inTime.join();
  EXPECT_EQ(answer, 1);
}

TEST_F(TestrunTest, ConcurrentVerdictWritersLeaveExactlyOneWinner) {
  auto run = Make({});
  std::atomic<int> wins{0};
  std::vector<std::thread> ts;
  for (int i = 0; i < 8; ++i) {
    ts.emplace_back([&, i] { wins += run->SetReportIfAbsent({static_cast<ExecutionResult>(i % 5)}); });
  }
  for (auto& t : ts) t.join();
  EXPECT_EQ(wins.load(), 1);
}

class FixedExtension : public vytContext::ContextExtension {
 public:
  explicit FixedExtension(std::string v) : v_(std::move(v)) {}
  base::Result<nlohmann::json> Lookup(std::string_view) override { return nlohmann::json(v_); }
  std::string Prefix() const override { return "Kez.Parameter"; }

 private:
  std::string v_;
};

TEST_F(TestrunTest, PopulateContextPutsTheSixKeysAndKeepsAFirstExtension) {
  auto ctx = vytContext::NewContext();
  ASSERT_TRUE(ctx->RegisterExtension(std::make_shared<FixedExtension>("first")));
  auto run = Make({}, ctx);
  device::types::DevicePool pool;
  pool.Id = "p1";
  run->DevicePool = std::make_shared<device::types::DevicePool>(pool);
  suite::types::TestData data;
  data.TestArtifactsPath = "/tmp/art";
  config::Config conf;
  conf.ReportPath = "/tmp/rep";
  auto status = run->PopulateContext(data, conf, [](const config::Config&) -> base::Result<std::shared_ptr<vytContext::ContextExtension>> {
    return std::make_shared<FixedExtension>("second");
  });
  ASSERT_TRUE(status);
  EXPECT_TRUE(ctx->PeekValue("device")->is_null());
  EXPECT_TRUE(ctx->PeekValue("resource")->is_null());
  EXPECT_EQ(*ctx->PeekValue("devicePool.id"), "p1");
  EXPECT_EQ(*ctx->PeekValue("userData.u"), 1);
  EXPECT_EQ(*ctx->PeekValue("testData.testArtifactsPath"), "/tmp/art");
  EXPECT_EQ(*ctx->PeekValue("config.reportPath"), "/tmp/rep");
  auto [got, err] = ctx->GetValue("Kez.Parameter.x");
  ASSERT_TRUE(err);
  EXPECT_EQ(*got.Value, "first");
}

TEST_F(TestrunTest, PopulateContextReturnsTheExtensionErrorAfterTheKeys) {
  auto run = Make({});
  auto status = run->PopulateContext({}, {}, [](const config::Config&) -> base::Result<std::shared_ptr<vytContext::ContextExtension>> {
    return base::Fail("no cloud session");
  });
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().What(), "no cloud session");
  EXPECT_TRUE(run->RunContext->PeekValue("testData").has_value());
  EXPECT_TRUE(run->RunContext->PeekValue("config").has_value());
}

TEST_F(TestrunTest, CallbackViewReadsAndWritesTheRunContext) {
  auto run = Make({});
  vytserver::runtypes::TestRun& view = *run;
  ASSERT_TRUE(view.Context().PutValue("a.b", 3));
  auto out = view.Context().GetValue("a.b", {});
  ASSERT_FALSE(out.Error.has_value());
  EXPECT_EQ(*out.Result.Value, 3);
  EXPECT_EQ(*run->RunContext->PeekValue("a.b"), 3);
}

TEST_F(TestrunTest, ReportRecordRoundTrip) {
  auto run = Make({});
  run->SetReport({ExecutionResult::Passed});
  auto rec = run->ToReportRecord();
  EXPECT_EQ(rec.TestCase.Id, "c");
  EXPECT_EQ(rec.Report->Result, ExecutionResult::Passed);
  rec.AddedJunitResult = true;
  rec.Report = junitreporter::types::ExecutionReport{ExecutionResult::Failed};
  run->MergeReportRecord(rec);
  EXPECT_TRUE(run->AddedJunitResult());
  EXPECT_EQ(run->Report()->Result, ExecutionResult::Failed);
}

TEST_F(TestrunTest, WithReportRecordWritesBackThroughTheCallbackView) {
  auto run = Make({});
  vytserver::runtypes::TestRun& view = *run;
  auto s = WithReportRecord(view, [](junitreporter::types::Testrun& rec) -> base::Status {
    rec.AddedJunitResult = true;
    rec.Report = junitreporter::types::ExecutionReport{ExecutionResult::Skipped};
    return base::Fail("reporter said no");
  });
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().What(), "reporter said no");
  EXPECT_TRUE(run->AddedJunitResult());
  EXPECT_EQ(run->Report()->Result, ExecutionResult::Skipped);

  class Foreign : public vytserver::runtypes::TestRun {
   public:
    const vytserver::runtypes::TestCaseInfo& TestCase() const override { return info; }
    std::string TestArtifactsPath() const override { return ""; }
    std::chrono::system_clock::time_point StartTime() const override { return {}; }
    vytserver::runtypes::RunContext& Context() override { std::abort(); }
    const std::optional<device::types::Device>& DeviceUnderTest() const override { return device; }
    const std::optional<device::types::MatchedGlobalResourceDevices>& MatchedResourceDevices() const override {
      return matched;
    }
    vytserver::runtypes::TestCaseInfo info{"c", "s", "g", "g_c", ""};
    std::optional<device::types::Device> device;
    std::optional<device::types::MatchedGlobalResourceDevices> matched;
  } foreign;
  bool called = false;
  EXPECT_FALSE(WithReportRecord(foreign, [&](junitreporter::types::Testrun&) -> base::Status {
    called = true;
    return {};
  }));
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace vytrig::testrun
