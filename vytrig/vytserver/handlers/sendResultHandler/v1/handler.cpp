#include "vytrig/vytserver/handlers/sendResultHandler/v1/handler.h"

#include <cmath>

namespace vytrig::vytserver::handlers::sendResultHandler::v1 {

namespace httprest = vytrig::common::httprest;

void SendResultRequest::Decode(httprest::FieldReader& in) {
  RequestBase::Decode(in);
  in.Object("testResult", [this](httprest::FieldReader& t) {
    auto& r = TestResult;
    t.String("testCategoryName", r.TestCategoryName);
    t.String("testCaseName", r.TestCaseName);
    bool present = false;
    runtypes::JUnitFailureMessage failure;
    t.Object("failure", [&](httprest::FieldReader& f) {
      f.String("type", failure.Type);
      f.String("message", failure.Message);
    }, &present);
    if (present) r.Failure = failure;
    present = false;
    runtypes::JUnitErrorMessage error;
    t.Object("error", [&](httprest::FieldReader& f) {
      f.String("type", error.Type);
      f.String("message", error.Message);
    }, &present);
    if (present) r.Error = error;
    present = false;
    runtypes::JUnitSkippedMessage skipped;
    t.Object("skipped", [&](httprest::FieldReader& f) { f.String("message", skipped.Message); }, &present);
    if (present) r.Skipped = skipped;
    t.Bool("passed", r.Passed);
    t.IntOrAbsent("duration", r.Duration);
  });
}

base::Status SendResultResponseWrapper::Encode(nlohmann::ordered_json& out) const {
  if (auto st = HttpResponseBase::Encode(out); !st) return st;
  out["data"] = nlohmann::ordered_json::object();
  return {};
}

Handler::Handler(std::shared_ptr<config::ServerConfig> serverConfig, std::shared_ptr<runtypes::ResultCollector> results,
                 Clock now)
    : HandlerBase(common::v1::types::MakeServerHandlerBase(
                      *serverConfig, [] { return std::make_unique<Session>(); },
                      [] { return std::make_unique<SendResultRequest>(); }),
                  serverConfig),
      results_(std::move(results)),
      now_(now ? std::move(now) : Clock([] { return std::chrono::system_clock::now(); })) {}

base::Status Handler::Validate(httprest::HttpSessionBase& state, httprest::HttpRequestBase& request) {
  auto& s = httprest::SessionAs<Session>(state);
  auto& r = httprest::RequestAs<SendResultRequest>(request);
  auto& result = r.TestResult;
  int outcomes = (result.Failure ? 1 : 0) + (result.Error ? 1 : 0) + (result.Skipped ? 1 : 0) + (result.Passed ? 1 : 0);
  if (outcomes != 1) {
    return base::Fail(
        "malformed test result - please make sure the test result is either passed, skipped, failure, or error");
  }
  if (ServerConfig()->IsDebugMode()) return {};

  auto run = LookUpRun(r.UniqueId);
  if (!run) return std::unexpected(run.error());
  s.testRun = *run;
  const auto& testCase = s.testRun->TestCase();
  if (result.TestCategoryName.empty()) result.TestCategoryName = testCase.SuiteId + " " + testCase.GroupId;
  if (result.TestCaseName.empty()) result.TestCaseName = testCase.Id;
  if (result.Duration && *result.Duration == 0) {
    std::chrono::duration<double> elapsed = now_() - s.testRun->StartTime();
    result.Duration = static_cast<std::int64_t>(std::ceil(elapsed.count()));
  }
  return shouldIgnoreTestResult(s, result);
}

base::Status Handler::shouldIgnoreTestResult(Session& s, const runtypes::TestResult& result) const {
  if (!results_) return {};
  auto cases = results_->ReportedCases(s.testRun->TestCase().GroupId);
  if (!cases) return {};
  for (const auto& earlier : *cases) {
    if (earlier.Name != result.TestCaseName) continue;
    if (earlier.Skipped) return {};
    if (result.Skipped) {
      s.ignoreTestResult = true;
      return {};
    }
    return base::Fail("test case '" + result.TestCaseName + "' was already reported");
  }
  return {};
}

httprest::ProcessResult Handler::Process(httprest::HttpSessionBase& state, httprest::HttpRequestBase& request) {
  auto& s = httprest::SessionAs<Session>(state);
  auto& r = httprest::RequestAs<SendResultRequest>(request);
  const auto& result = r.TestResult;
  const auto& config = *ServerConfig();
  if (config.IsDebugMode()) {
    std::string outcome;
    if (result.Passed) {
      outcome = "Passed";
    } else if (result.Skipped) {
      outcome = "Skipped test with reason: " + result.Skipped->Message;
    } else if (result.Error) {
      outcome = "Executed test with error: " + result.Error->Message;
    } else {
      outcome = "Test failed with reason: " + result.Failure->Message;
    }
    config.ConsoleLogger()->Info("Received a valid send result request: \nTest category: " + result.TestCategoryName +
                                 "\nTest case:     " + result.TestCaseName + "\nTest result:   " + outcome +
                                 "\nNothing more to do in debug mode.\n");
    return {std::make_unique<SendResultResponseWrapper>(), std::nullopt};
  }
  if (s.ignoreTestResult) {
    config.FileLogger()->Warn("ignored test result for test case '" + result.TestCaseName + "'");
    return {std::make_unique<SendResultResponseWrapper>(), std::nullopt};
  }
  base::Status sent = results_ ? results_->SendResult(*s.testRun, result)
                               : base::Status(base::Fail("no suite reporter is set"));
  if (!sent) {
    config.FileLogger()->Error("unable to generate report for test result with test name " + result.TestCaseName +
                               " with error: " + sent.error().What());
    return {nullptr, sent.error()};
  }
  config.FileLogger()->Info("generated test level report for test result for test name " + result.TestCaseName +
                            " successfully");
  return {std::make_unique<SendResultResponseWrapper>(), std::nullopt};
}

std::shared_ptr<Handler> NewHandler(std::shared_ptr<config::ServerConfig> serverConfig,
                                    std::shared_ptr<runtypes::ResultCollector> results, Clock now) {
  return std::make_shared<Handler>(std::move(serverConfig), std::move(results), std::move(now));
}

}  // namespace vytrig::vytserver::handlers::sendResultHandler::v1
