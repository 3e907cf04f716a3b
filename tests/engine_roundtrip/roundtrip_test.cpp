// The road of one test case through the runner: the scheduler takes a
// device, the executor starts a real test-case process, the process reads
// its device from the run context and sends its verdict over the callback
// server, and the verdict reaches the run and the suite reporter.
#include <gtest/gtest.h>

#include "vytrig/junitreporter/reporter.h"
#include "vytrig/junitreporter/testlevel/test_level_reporter.h"
#include "vytrig/scheduler/scheduler_fixture.h"
#include "vytrig/suitereporter/suite_reporter.h"
#include "vytrig/vytserver/suiteresults/suite_results.h"
#include "vytrig/vytserver/vyt_server.h"

namespace vytrig {
namespace {

using scheduler::testing::Surroundings;
using testrun::ExecutionResult;

class NoMetrics : public junitreporter::types::MetricClient {
 public:
  void CollectMetric(const junitreporter::types::Metric&) override {}
  void AddDimension(const std::string&, const std::string&) override {}
  bool IsAPIAccessible() override { return true; }
};

// Reads "$.device.id" (answered base64-encoded), prints it, stores a value,
// then reports the case named by $1 as passed or failed ($2).
constexpr const char* kTestCase = R"SH(
set -u
base="http://127.0.0.1:${VYT_SERVER_PORT}"
auth="\"secret\":\"${VYT_SECRET}\",\"uniqueId\":\"${VYT_UNIQUE_ID}\""
call() { curl -s -S -X POST -H 'Content-Type: application/json' --data-binary "$2" "$base/$1/v1"; }
answer=$(call getContextValue "{$auth,\"jsonPath\":\"\$.device.id\"}")
dut=$(printf '%s' "$answer" | sed -n 's/.*"value":"\([^"]*\)".*/\1/p' | base64 -d | tr -d '"')
echo "dut=$dut"
call setContextValue "{$auth,\"key\":\"seen.by\",\"value\":\"$1\"}" >/dev/null
if [ "$2" = pass ]; then
  result="{\"testCaseName\":\"$1\",\"passed\":true,\"duration\":1}"
else
  result="{\"testCaseName\":\"$1\",\"failure\":{\"type\":\"assert\",\"message\":\"boom\"}}"
fi
call sendResult "{$auth,\"testResult\":$result}" >/dev/null
exit 0
)SH";

TEST(EngineRoundTripTest, VerdictsTravelFromTestCaseToReporter) {
  auto output = std::make_shared<logger::MemorySink>();
  logger::CreateTestSuiteLogger(output);
  Surroundings s({{"pool", 1}});

  junitreporter::ReportInput input;
  input.ExecutionId = "exec-1";
  input.ExecTimestamp = "ts-1";
  input.Suite = {"suiteX", "Suite X", "1.0.0", s.dir.Path(), false};
  input.ReportPath = s.dir / "results";
  auto reporter = junitreporter::NewReporter(input, std::make_shared<NoMetrics>());
  suitereporter::Set(reporter);

  auto results = std::make_shared<vytserver::suiteresults::SuiteResults>(
      junitreporter::testlevel::NewTestLevelReporter(logger::Default()));
  auto server = vytserver::NewVytServer(s.network, results);
  ASSERT_TRUE(server->StartListening(0));

  std::string script = s.Script("roundtrip", kTestCase);
  auto t = s.Task("pool", Surroundings::Suite("g", {Surroundings::Case("ok", script, {"case-ok", "pass"}),
                                                    Surroundings::Case("bad", script, {"case-bad", "fail"})}));
  s.sched->ScheduleTask(t);
  ASSERT_TRUE(server->StopListening());

  auto runs = t->TestRuns();
  ASSERT_EQ(runs.size(), 2u);
  ASSERT_TRUE(runs[0]->Report().has_value());
  ASSERT_TRUE(runs[1]->Report().has_value());
  EXPECT_EQ(runs[0]->Report()->Result, ExecutionResult::Passed);
  EXPECT_EQ(runs[1]->Report()->Result, ExecutionResult::Failed);
  EXPECT_TRUE(runs[0]->AddedJunitResult());
  EXPECT_TRUE(runs[1]->AddedJunitResult());

  // Each process read the device it was given.
  EXPECT_NE(output->Text().find("dut=pool-d0"), std::string::npos) << output->Text();

  auto group = reporter->GetJUnitGroupResult("g");
  ASSERT_TRUE(group) << group.error().What();
  std::vector<std::string> names;
  for (const auto& c : group->TestCases) names.push_back(c.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"case-ok", "case-bad"}));
  EXPECT_EQ(group->Failures, 1);
  suitereporter::Set(nullptr);
}

}  // namespace
}  // namespace vytrig
