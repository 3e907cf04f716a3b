#include "vytrig/testrun/testrun.h"

#include <map>

#include "base/process/process.h"
#include "vytrig/buildConfigurations/build_configurations.h"
#include "vytrig/suite/types/json_form.h"

namespace vytrig::testrun {

namespace {

// The callback server reads and writes the run's context through this.
class ContextAdapter : public vytserver::runtypes::RunContext {
 public:
  explicit ContextAdapter(std::shared_ptr<vytContext::Context> ctx) : ctx_(std::move(ctx)) {}

  vytserver::runtypes::GetValueOutcome GetValue(const std::string& jsonPath,
                                                const std::map<std::string, nlohmann::json>& extraDefs) const override {
    vytContext::Definitions defs(extraDefs.begin(), extraDefs.end());
    auto [res, status] = ctx_->GetValue(jsonPath, defs);
    vytserver::runtypes::GetValueOutcome out;
    out.Result.Value = std::move(res.Value);
    out.Result.EncounteredJsonPaths = std::move(res.EncounteredJsonPaths);
    out.Result.UnresolvedJsonPaths = std::move(res.UnresolvedJsonPaths);
    if (!status) out.Error = status.error();
    return out;
  }

  base::Status PutValue(const std::string& path, const nlohmann::json& value) override {
    return ctx_->PutValue(path, value);
  }

 private:
  std::shared_ptr<vytContext::Context> ctx_;
};

nlohmann::json Plain(const nlohmann::ordered_json& j) { return nlohmann::json::parse(j.dump()); }

}  // namespace

std::string String(ExecutionResult result) { return junitreporter::types::ToString(result); }

std::shared_ptr<vytserver::runtypes::RunContext> NewRunContextAdapter(std::shared_ptr<vytContext::Context> ctx) {
  return std::make_shared<ContextAdapter>(std::move(ctx));
}

Testrun::Testrun(std::string execId, std::string execTimestamp, std::string taskId,
                 suite::types::TestCasePtr testCase, std::shared_ptr<const nlohmann::json> userData,
                 bool isValidationSuite, std::vector<std::string> environmentVariables,
                 std::shared_ptr<vytContext::Context> context)
    : TaskId(std::move(taskId)),
      ExecId(std::move(execId)),
      ExecTimestamp(std::move(execTimestamp)),
      TestCaseRecord(std::move(testCase)),
      UserData(std::move(userData)),
      EnvironmentVariables(std::move(environmentVariables)),
      IsValidationSuite(isValidationSuite),
      RunContext(context ? std::move(context) : vytContext::NewContext()) {
  if (TestCaseRecord) {
    info_ = {TestCaseRecord->Id, TestCaseRecord->SuiteId, TestCaseRecord->GroupId, TestCaseRecord->UniqueId,
             TestCaseRecord->DirPath};
  }
  adapter_ = std::make_unique<ContextAdapter>(RunContext);
}

std::optional<ExecutionReport> Testrun::Report() const {
  std::lock_guard lock(reportMu_);
  return report_;
}

void Testrun::SetReport(ExecutionReport report) {
  std::lock_guard lock(reportMu_);
  report_ = report;
}

bool Testrun::SetReportIfAbsent(ExecutionReport report) {
  std::lock_guard lock(reportMu_);
  if (report_) return false;
  report_ = report;
  return true;
}

void Testrun::SetPID(pid_t pid) {
  {
    std::lock_guard lock(exitMu_);
    pid_.store(pid);
  }
  exitCv_.notify_all();
}

bool Testrun::WaitForExit(base::clock::MonoTime deadline, base::clock::Clock& clock) {
  std::unique_lock lock(exitMu_);
  return clock.WaitUntil(lock, exitCv_, deadline, [&] { return pid_.load() == 0; });
}

bool Testrun::IsCompleted() const {
  std::lock_guard lock(reportMu_);
  return report_.has_value();
}

base::Status Testrun::PopulateContext(const suite::types::TestData& testData, const config::Config& conf,
                                      const ExtensionFactory& extension) {
  auto put = [&](const char* key, const nlohmann::json& v) { return RunContext->PutValue(key, v); };
  if (auto s = put("device", Device ? Plain(device::types::ToJson(*Device)) : nlohmann::json()); !s) return s;
  if (auto s = put("resource", MatchedResources ? Plain(device::types::ToJson(*MatchedResources)) : nlohmann::json());
      !s) {
    return s;
  }
  if (auto s = put("devicePool", DevicePool ? Plain(device::types::ToJson(*DevicePool)) : nlohmann::json()); !s) {
    return s;
  }
  if (auto s = put("userData", UserData ? *UserData : nlohmann::json()); !s) return s;
  if (auto s = put("testData", Plain(suite::types::ToJson(testData))); !s) return s;
  if (auto s = put("config", Plain(conf.ToJson())); !s) return s;
  if (!extension) return {};
  auto ext = extension(conf);
  if (!ext) return base::Fail(ext.error());
  // A context that already holds the extension keeps its first one.
  (void)RunContext->RegisterExtension(*ext);
  return {};
}

junitreporter::types::Testrun Testrun::ToReportRecord() const {
  junitreporter::types::Testrun r;
  if (TestCaseRecord) {
    r.TestCase = {TestCaseRecord->Id, TestCaseRecord->SuiteId, TestCaseRecord->GroupId,
                  TestCaseRecord->GroupOptional};
  }
  r.ExecId = ExecId;
  r.StartTime = startTime_;
  r.TestArtifactsPath = testArtifactsPath_;
  r.TimeoutSeconds = TimeoutSeconds;
  r.FailedToRunError = FailedToRunError;
  r.AddedJunitResult = AddedJunitResult();
  if (auto rep = Report()) r.Report = junitreporter::types::ExecutionReport{rep->Result};
  return r;
}

void Testrun::MergeReportRecord(const junitreporter::types::Testrun& record) {
  if (record.AddedJunitResult) SetAddedJunitResult(true);
  if (record.Report) SetReport(ExecutionReport{record.Report->Result});
}

TestrunPtr NewTestrun(const std::string& execId, const std::string& execTimestamp, const std::string& taskId,
                      suite::types::TestCasePtr testCase, std::shared_ptr<const nlohmann::json> userData,
                      bool isValidationSuite, const std::vector<suite::types::EnvironmentVariable>& rootEnv,
                      const vytserver::config::ServerNetworkConfig& network,
                      std::shared_ptr<vytContext::Context> context) {
  std::string uniqueId = testCase ? testCase->UniqueId : "";
  std::vector<suite::types::EnvironmentVariable> own = testCase ? testCase->EnvironmentVariables
                                                                : std::vector<suite::types::EnvironmentVariable>{};
  auto env = detail::CombineEnvironmentVariables(
      rootEnv, own, detail::GetDefaultEnvVars(network.ListeningPort(), network.Secret(), uniqueId));
  return std::make_shared<Testrun>(execId, execTimestamp, taskId, std::move(testCase), std::move(userData),
                                   isValidationSuite, std::move(env), std::move(context));
}

std::vector<device::types::RequiredResource> DeviceRequirements(const suite::types::TestCase& tc) {
  std::vector<device::types::RequiredResource> out;
  out.reserve(tc.RequiredResources.size());
  for (const auto& r : tc.RequiredResources) {
    device::types::RequiredResource d;
    d.Name = r.Name;
    for (const auto& f : r.Features) d.Features.emplace_back(f.Name, f.Version, f.JobSlots);
    out.push_back(std::move(d));
  }
  return out;
}

base::Status AddTestResult(junitreporter::Reporter& reporter, Testrun& run) {
  auto record = run.ToReportRecord();
  auto status = reporter.AddTestResult(record);
  run.MergeReportRecord(record);
  return status;
}

base::Status WithReportRecord(vytserver::runtypes::TestRun& run,
                              const std::function<base::Status(junitreporter::types::Testrun&)>& fn) {
  auto* own = dynamic_cast<Testrun*>(&run);
  if (!own) return base::Fail("the test run of unique id '" + run.TestCase().UniqueId + "' is not a runner test run");
  auto record = own->ToReportRecord();
  auto status = fn(record);
  own->MergeReportRecord(record);
  return status;
}

namespace detail {

std::vector<suite::types::EnvironmentVariable> GetDefaultEnvVars(int port, const std::string& secret,
                                                                 const std::string& uniqueId) {
  return {{"VYT_SERVER_PORT", std::to_string(port)},
          {"VYT_SECRET", secret},
          {"VYT_UNIQUE_ID", uniqueId},
          {"VYT_VERSION", buildconfigurations::Config().VytVersion}};
}

std::vector<std::string> CombineEnvironmentVariables(const std::vector<suite::types::EnvironmentVariable>& root,
                                                     const std::vector<suite::types::EnvironmentVariable>& testCase,
                                                     const std::vector<suite::types::EnvironmentVariable>& defaults) {
  std::map<std::string, std::string> merged;
  for (const auto* list : {&root, &testCase, &defaults}) {
    for (const auto& v : *list) merged[v.Key] = v.Value;
  }
  std::vector<std::string> out = base::process::CurrentEnvironment();
  for (const auto& [k, v] : merged) out.push_back(k + "=" + v);
  return out;
}

}  // namespace detail

}  // namespace vytrig::testrun
