// Report and ValidateTestGroupResult.
#include "vytrig/state/report_states.h"

#include "vytrig/state/decode.h"
#include "vytrig/state/run_values.h"

namespace vytrig::state {
namespace {

using workflow::ExecutionResult;
using workflow::PublishLog;

junitreporter::types::Config ReportConfig(const config::Config& conf) {
  junitreporter::types::Config out{conf.ReportPath, {}};
  if (conf.Version) out.BuildVersion = {conf.Version->Major, conf.Version->Minor, conf.Version->Patch};
  return out;
}

}  // namespace

ExecutionResult GenerateReport::Execute(const workflow::ContextPtr& ctx, const workflow::EventBusPtr& bus) const {
  ExecutionResult result = Continue(End);
  auto fail = [&](const std::string& message, std::vector<workflow::LogField> fields) {
    PublishLog(*bus, "ERROR", message, std::move(fields));
    result.Error = kReportError;
    return result;
  };
  const std::string executionId = Text(*ctx, keys::kExecutionId).value_or("");
  auto suite = Object<suite::types::Suite>(*ctx, keys::kSuite);
  auto conf = Object<config::Config>(*ctx, keys::kConfig);
  auto reporter = Object<junitreporter::Reporter>(*ctx, keys::kReporter);
  for (const auto* missing :
       {suite ? nullptr : &suite.error(), conf ? nullptr : &conf.error(), reporter ? nullptr : &reporter.error()}) {
    if (missing) return fail(missing->What(), {{"executionId", executionId}});
  }
  const std::string suiteId = (*suite)->Id;
  const bool qualificationRun = !ctx->Get(keys::kSpecificTestGroups).Json() && Flag(*ctx, keys::kQualification);

  if (auto s = (*reporter)->CreateJunitSuiteResultXml(); !s) {
    return fail("unable to Create Result Xml",
                {{"executionId", executionId}, {"suiteId", suiteId}, {"err", s.error().What()}});
  }
  if (auto s = (*reporter)->DeleteIntermediateReports(); !s) {
    PublishLog(*bus, "ERROR", "unable to delete intermediate reports", {{"err", s.error().What()}});
  }
  if (qualificationRun) {
    if (auto s = (*reporter)->CreateTullReport(ReportConfig(**conf)); !s) {
      return fail("unable to Generate Kez Qorin Vytrig report",
                  {{"executionId", executionId}, {"suiteId", suiteId}, {"err", s.error().What()}});
    }
  }
  PublishLog(*bus, "INFO", "\n" + (*reporter)->ReportSummary());
  return result;
}

ExecutionResult GenerateValidateTestGroupResult::Execute(const workflow::ContextPtr& ctx,
                                                         const workflow::EventBusPtr& bus) const {
  ExecutionResult result = Continue(End);
  const std::string executionId = Text(*ctx, keys::kExecutionId).value_or("");
  auto notifier = Object<validationnotifier::ValidationNotifier>(*ctx, keys::kValidationNotifier);
  base::Result<std::string> text =
      notifier ? (*notifier)->GetAggregatedValidationResult() : base::Result<std::string>(base::Fail(notifier.error()));
  if (!text) {
    ctx->Set(keys::kHasExecutionErrors, workflow::Value(true));
    PublishLog(*bus, "ERROR", "Unable to display validation errors",
               {{"executionId", executionId}, {"err", text.error().What()}});
    result.Error = kReportError;
    return result;
  }
  if (!text->empty()) {
    PublishLog(*bus, "ERROR",
               "Some information provided or your device configuration is invalid. Please address the following "
               "issues which are preventing the tests from running:\n" +
                   *text + "\n");
  }
  return result;
}

base::Result<workflow::StatePtr> GenerateReportBuilder::FromJson(std::string_view json,
                                                                 const workflow::StateFactoryPtr&) const {
  return DecodeState<GenerateReport>(json);
}

base::Result<workflow::StatePtr> GenerateValidateTestGroupResultBuilder::FromJson(
    std::string_view json, const workflow::StateFactoryPtr&) const {
  return DecodeState<GenerateValidateTestGroupResult>(json);
}

}  // namespace vytrig::state
