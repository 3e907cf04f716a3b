#include "vytrig/command/start_suite_command.h"

#include <filesystem>
#include <iostream>

#include <fmt/format.h>

#include "vytrig/device/loaders.h"
#include "vytrig/jsonValidation/schema_check.h"
#include "vytrig/logger/logger.h"
#include "vytrig/metrics/reporter_metrics.h"
#include "vytrig/orchestrator/test_orchestrator.h"
#include "vytrig/secrets/secrets.h"
#include "vytrig/suitereporter/suite_reporter.h"
#include "vytrig/testrun/testrun.h"

namespace vytrig::command {
namespace {

// Logs the error on the default logger before handing it back.
base::Status Logged(base::Error err) {
  logger::Default()->Error(err.What());
  return base::Fail(std::move(err));
}

junitreporter::types::DevicePool ReportPool(const device::types::DevicePool& p) {
  junitreporter::types::DevicePool out;
  out.Id = p.Id;
  out.Sku = p.Sku;
  for (const auto& f : p.Features) out.Features.push_back({f.Name, f.Value, f.Version, f.FirmwareVersion});
  for (const auto& d : p.Devices) out.Devices.push_back({d.Id, d.Conn.Protocol, d.OperatingSystem});
  return out;
}

std::string FeatureListText(const std::vector<suite::types::GlobalResourceFeature>& features) {
  std::vector<std::string> items;
  for (const auto& f : features) {
    items.push_back(fmt::format("{{Name:{} Version:{} JobSlots:{}}}", f.Name, f.Version, f.JobSlots));
  }
  return fmt::format("{{Features:[{}]}}", fmt::join(items, " "));
}

bool SameFeatures(const std::vector<suite::types::GlobalResourceFeature>& a,
                  const std::vector<suite::types::GlobalResourceFeature>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.Name == y.Name && x.Version == y.Version && x.JobSlots == y.JobSlots;
  });
}

}  // namespace

base::Status validateGroupIds(const suite::types::Suite& suite, const std::vector<std::string>& groupIds,
                              const suite::SuiteManager& suiteManager) {
  std::vector<std::string> invalid;
  for (const auto& id : groupIds) {
    if (!suiteManager.SearchGroup(id, suite.Id, suite.Version)) invalid.push_back(id);
  }
  if (invalid.empty()) return {};
  return base::Fail(fmt::format("invalid group Ids provided: {}. Please provide valid group Ids. You can run the "
                                "'list-groups' command to see all the valid group Ids",
                                fmt::join(invalid, ", ")));
}

std::vector<RequiredResourceFeatureInfo> getUniqueRequiredResources(
    const std::vector<suite::types::RequiredResource>& resources) {
  std::vector<RequiredResourceFeatureInfo> unique;
  for (const auto& r : resources) {
    bool seen = std::any_of(unique.begin(), unique.end(),
                            [&](const auto& u) { return SameFeatures(u.Features, r.Features); });
    if (!seen) unique.push_back({r.Features});
  }
  return unique;
}

base::Status validateRequiredResourcesExist(const std::vector<device::types::GlobalResourceDevice>& resources,
                                            const suite::types::Suite& suite,
                                            const std::vector<std::string>& specificGroups) {
  std::vector<suite::types::RequiredResource> failed;
  for (const auto& g : suite.Groups) {
    if (!specificGroups.empty() &&
        std::find(specificGroups.begin(), specificGroups.end(), g->Id) == specificGroups.end()) {
      continue;
    }
    for (const auto& tc : g->TestCases) {
      if (!device::MatchGlobalResources(resources, testrun::DeviceRequirements(*tc))) {
        failed.insert(failed.end(), tc->RequiredResources.begin(), tc->RequiredResources.end());
      }
    }
  }
  if (failed.empty()) return {};
  std::string text = "failed to find the following required resources with features to run : \n";
  for (const auto& u : getUniqueRequiredResources(failed)) text += FeatureListText(u.Features) + "\n";
  return base::Fail(std::move(text));
}

base::Status StartSuiteCommand::Execute(const Services& s) {
  const StartParam param = Params;
  bool qualificationRun = param.GroupIds.empty() && param.SkipGroupIds.empty();
  const config::Config& conf = *s.Config;

  testSuiteAutoUpdate::TestSuiteUpdateInfo info{param.SuiteId, param.PoolId, param.SuiteVersion,
                                                param.UserDataFileName};
  auto update = s.AutoUpdate->Upgrade(info, conf, *s.SuiteManager, *s.Executor, s.DownloadTestSuiteHandle);
  if (!update) return base::Fail(update.error());
  qualificationRun = qualificationRun && update->QualificationRun;

  std::shared_ptr<suite::SuiteManager> repository = s.SuiteManager;
  if (update->SuiteVersion != param.SuiteVersion) {
    auto fresh = suite::NewSuiteManager(conf.TestPath);
    if (!fresh) return Logged(fresh.error());
    repository = *fresh;
  }
  auto suiteRecord = repository->SearchSuites(update->SuiteID, update->SuiteVersion);
  if (!suiteRecord) return Logged(suiteRecord.error());
  const suite::types::SuitePtr& suite = *suiteRecord;

  std::vector<std::string> specificGroups;
  if (!param.GroupIds.empty()) {
    if (auto v = validateGroupIds(*suite, param.GroupIds, *repository); !v) return Logged(v.error());
    specificGroups = param.GroupIds;
  } else if (!param.SkipGroupIds.empty()) {
    if (auto v = validateGroupIds(*suite, param.SkipGroupIds, *repository); !v) return Logged(v.error());
    for (const auto& g : suite->Groups) {
      if (std::find(param.SkipGroupIds.begin(), param.SkipGroupIds.end(), g->Id) == param.SkipGroupIds.end()) {
        specificGroups.push_back(g->Id);
      }
    }
  }

  auto pool = s.DeviceManager->GetDevicePool(param.PoolId);
  if (!pool) return Logged(pool.error());

  if (!suite->UserDataSchema.empty()) {
    std::string document = param.UserData.dump();
    if (auto v = jsonValidation::ValidateJsonAgainstSchema(document, suite->UserDataSchema); !v) {
      return base::Fail(fmt::format("Failed to verify input userdata file \n {}", v.error().Text()));
    }
  }

  std::string root = conf.ConfigFiles ? conf.ConfigFiles->Root : "";
  auto resources = device::LoadGlobalResourcesConfig((std::filesystem::path(root) / "resource.json").string());
  if (!resources) return Logged(resources.error());
  if (!resources->empty()) {
    if (auto v = validateRequiredResourcesExist(*resources, *suite, specificGroups); !v) return Logged(v.error());
  }

  junitreporter::ReportInput in;
  in.ExecutionId = param.ExecutionId;
  in.ExecTimestamp = param.ExecTimestamp;
  in.ReportPath = conf.ReportPath;
  in.Suite = {suite->Id, suite->Title, suite->Version, suite->AbsPath, suite->IsValidationSuite};
  in.DevicePool = ReportPool((*pool)->Pool());
  in.StartTime = std::chrono::system_clock::now();
  in.Userdata = param.UserData;
  in.QualificationRun = qualificationRun;
  auto reporter = junitreporter::NewReporter(std::move(in), metrics::NewReporterMetrics(s.Executor->Metrics()));
  suitereporter::Set(reporter);

  auto validationNotifier = validationnotifier::NewValidationNotifier();

  auto secretsContext = vytContext::NewContext();
  (void)secretsContext->PutValue("userData", param.UserData);
  (void)secrets::ValidateSecretsStorage(suite->Secrets, *secretsContext);

  if (!suite->IsYAMLTestOrchestrator) {
    return runJSONWorkflow(s, param, suite, *pool, reporter, validationNotifier, qualificationRun, specificGroups);
  }
  return runYAMLWorkflow(s, param, suite, *pool, reporter, qualificationRun);
}

base::Status StartSuiteCommand::runYAMLWorkflow(const Services& s, const StartParam& param,
                                                const suite::types::SuitePtr& suite,
                                                const std::shared_ptr<device::DevicePoolManager>& pool,
                                                const std::shared_ptr<junitreporter::Reporter>& reporter,
                                                bool qualificationRun) {
  auto machine = orchestrator::ParseConfig(suite->StateMachine);
  if (!machine) return base::Fail(machine.error());
  orchestrator::TestOrchestrator orchestrator(std::move(*machine));

  orchestrator::PrepareArgs prep;
  // Aliases and conditions see the run's user data; a suite that takes
  // none shows its own.
  prep.Userdata = param.UserData.is_null() ? suite->UserData : param.UserData;
  prep.DevicePool = pool;
  prep.Config = s.Config;
  prep.Groups = suite->Groups;
  prep.SpecificGroups = param.GroupIds;
  prep.SpecificCases = param.TestIds;
  prep.SpecificSkipGroups = param.SkipGroupIds;
  prep.QualificationRun = qualificationRun;
  auto [notes, prepared] = orchestrator.Prepare(prep);
  if (!prepared) {
    std::cout << orchestrator::NoteText(notes) << std::flush;
    return prepared;
  }

  orchestrator::RunArgs run;
  run.ExecutionId = param.ExecutionId;
  run.ExecTimestamp = param.ExecTimestamp;
  run.UserData = param.UserData;
  run.Config = s.Config;
  run.Suite = suite;
  run.DevicePool = pool;
  run.DeviceManager = s.DeviceManager;
  run.TaskRunner = s.TaskRunner;
  run.Executor = s.Executor;
  run.TestRunTracker = s.TestRunTracker;
  run.ServerConfig = s.ServerConfig;
  run.Reporter = reporter;
  run.StopOnFirstFailure = param.StopOnFirstFailure;
  run.QualificationRun = qualificationRun;
  run.LogMessages = std::move(notes);
  run.EarlyExit = s.EarlyExit;
  auto ran = orchestrator.Run(run);
  notifier_.NotifyCompleted();
  if (!ran) logger::Default()->Error(ran.error().What());
  return {};
}

}  // namespace vytrig::command
