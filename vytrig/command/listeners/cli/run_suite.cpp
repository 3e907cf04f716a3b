// The run-suite action: its options turned into one suite command, the
// devices, tracker and callback server of the pool, the prompts that may
// stop the run first, and the run itself with its exit code.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

#include "base/fileio/read_file.h"
#include "base/result/sys_error.h"
#include "base/strings/strings.h"
#include "base/timefmt/timefmt.h"
#include "build_settings.h"
#include "vytrig/buildConfigurations/build_configurations.h"
#include "vytrig/cliutils/cli_util.h"
#include "vytrig/cliutils/stdin_relay.h"
#include "vytrig/command/listeners/cli/command.h"
#include "vytrig/command/listeners/cli/commands.h"
#include "vytrig/jsonValidation/syntax.h"
#include "vytrig/suite/defaults.h"
#include "vytrig/versionupdate/suite_info.h"
#include "vytrig/versionupdate/version_update.h"
#include "vytrig/vytContext/context.h"
#include "vytrig/vytserver/device/connectable/filter/filter.h"
#include "vytrig/vytserver/device/creators/creators.h"

namespace vytrig::cli {
namespace {

using logger::F;
using metrics::Dim;
using metrics::Kind;

// User-data files are JSON documents of a user's configuration; anything
// near this size is not one.
constexpr size_t kMaxUserDataBytes = 64 << 20;

constexpr std::chrono::seconds kTemplatePromptTimeout{20};
constexpr int kTemplatePromptTries = 3;


base::Result<std::string> loadUserdataFromFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return base::Fail(base::SysError("stat", path, errno));
  if (S_ISDIR(st.st_mode)) return base::Fail(fmt::format("{} is not a file", path));
  auto text = base::fileio::ReadFile(path, kMaxUserDataBytes);
  if (!text) return text;
  if (auto s = jsonValidation::ValidateJsonSyntax(*text); !s) return base::Fail(s.error());
  return text;
}

std::string Lower(const std::string& s) { return base::strings::AsciiLower(s); }

std::vector<std::string> SplitAtUnderscores(const std::string& s) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at = s.find('_'); at != std::string::npos; at = s.find('_', start)) {
    parts.push_back(s.substr(start, at - start));
    start = at + 1;
  }
  parts.push_back(s.substr(start));
  return parts;
}

}  // namespace

base::Result<nlohmann::json> Command::loadUserdata(const std::string& fileName) {
  if (fileName.empty()) return nlohmann::json();
  std::string root = hostAgentConfig_->ConfigFiles ? hostAgentConfig_->ConfigFiles->Root : "";
  // An absolute name is taken below the root as well.
  std::string path = (std::filesystem::path(root + "/" + fileName)).lexically_normal().string();
  auto text = loadUserdataFromFile(path);
  if (!text) {
    return base::Fail(
        base::Error(fmt::format("unable to parse userdata from file {}: {}", path, text.error().What()), text.error()));
  }
  auto doc = nlohmann::json::parse(*text, nullptr, false);
  if (doc.is_discarded()) return base::Fail("unable to unmarshal userdata: the file is not a JSON document");
  return doc;
}

void Command::reportSDKInformation(const nlohmann::json& userData) {
  auto ctx = vytContext::NewContext();
  if (!ctx->PutValue("userData", userData)) return;
  auto [version, vst] = ctx->GetValue("$.userData.sdkConfiguration.version");
  auto [name, nst] = ctx->GetValue("$.userData.sdkConfiguration.name");
  if (!vst || !nst) return;
  auto text = [](const nlohmann::json& v) {
    auto s = vytContext::ConvertToString(v);
    return s ? *s : v.dump();
  };
  auto m = serviceManager_ ? serviceManager_->ExecutorInstance()->Metrics() : nullptr;
  if (!m) return;
  m->CollectMetric(metrics::NewPingMetric(
      "userdata_sdk_configuration",
      metrics::DimensionMap{{Dim("sdkConfigurationVersion", Kind::String), text(*version.Value)},
                            {Dim("sdkConfigurationName", Kind::String), text(*name.Value)}}));
}

base::Result<std::vector<command::StartSuiteCommandPtr>> Command::parseRunSuiteCommand() {
  std::string suiteId = cmd_->GetText("suite-id");
  const bool stopOnFirstFailure = cmd_->Flags.count("stop-on-first-failure") && cmd_->Flags.at("stop-on-first-failure");
  std::string poolId = cmd_->GetText("pool-id");
  const auto groupIds = cmd_->GetList("group-id");
  const auto testIds = cmd_->GetList("test-id");
  const auto skipGroupIds = cmd_->GetList("skip-group-id");
  const std::string userdata = cmd_->GetText("userdata");
  const double multiplier = cmd_->Decimals.count("timeout-multiplier") ? cmd_->Decimals.at("timeout-multiplier") : 1.0;

  const std::string upgrade = Lower(cmd_->GetText("upgrade-test-suite"));
  const std::string vyt = Lower(cmd_->GetText("update-vyt"));
  const std::string policy = Lower(cmd_->GetText("update-managed-policy"));
  for (const auto& [value, name] : {std::pair{&upgrade, "upgrade-test-suite"}, {&vyt, "update-vyt"},
                                    {&policy, "update-managed-policy"}}) {
    if (auto s = ValidateYorNFlagOptions(*value, name); !s) return base::Fail(s.error());
  }
  forceTestSuiteUpdate_ = upgrade;
  forceVytUpdate_ = vyt;
  forceManagedPolicyUpdate_ = policy;

  if (multiplier < 1.0) return base::Fail("timeout-multiplier should be greater than 1.0");
  hostAgentConfig_->TimeoutMultiplier = multiplier;
  auto m = serviceManager_->ExecutorInstance()->Metrics();
  if (m) m->AddDimension(Dim("timeoutMultiplier", Kind::Float64), multiplier);

  if (suiteId.empty()) {
    if (auto key = suite::NewestSuiteKey(*suiteManager_)) suiteId = *key;
  }
  if (poolId.empty()) {
    auto pools = deviceManager_->ListDevicePools();
    if (pools.size() == 1) poolId = pools.front();
  }
  if (suiteId.empty() && poolId.empty()) return base::Fail("Required fields suite-id and pool-id are missing");
  if (suiteId.empty()) return base::Fail("Required field suite-id is missing");
  if (poolId.empty()) return base::Fail("Required field pool-id is missing");
  if (!skipGroupIds.empty() && !groupIds.empty()) {
    return base::Fail("You cannot specify specific test groups to run if you also specify test groups to skip");
  }
  if (!testIds.empty() && groupIds.size() != 1) {
    return base::Fail("When using the test-id flag you must specify 1 and only 1 group-id");
  }
  if (stopOnFirstFailure) {
    if (m) m->CollectMetric(metrics::NewPingMetric("flag_stop_on_first_failure"));
    logger::Default()->Info("Execution will stop on first test case failure");
  }

  std::string id = suiteId, version;
  const bool hasUnderscore = suiteId.find('_') != std::string::npos;
  if (!hasUnderscore) {
    version = suiteManager_->FindLatestSuiteById(id);
  } else {
    auto parts = SplitAtUnderscores(suiteId);
    if (parts.size() == 2) {
      id = parts[0];
      version = parts[1];
    }
  }
  auto found = suiteManager_->SearchSuites(id, version);
  if (!found) {
    if (!hasUnderscore) {
      return base::Fail(fmt::format("Cannot find suite \"{}\". Please check the suite-id entered. ", id));
    }
    return base::Fail(
        fmt::format("Cannot find suite \"{}\" with version \"{}\". Please check the suite-id entered. ", id, version));
  }

  nlohmann::json userData;
  std::string userDataFileName;
  if ((*found)->UserDataRequired) {
    if (userdata.empty()) return base::Fail("Required field userdata is missing");
    auto loaded = loadUserdata(userdata);
    if (!loaded) return base::Fail(loaded.error());
    userData = std::move(*loaded);
    userDataFileName = userdata;
    if (id == "Zlk") reportSDKInformation(userData);
  }

  auto c = std::make_shared<command::StartSuiteCommand>();
  c->Header.Timestamp = base::timefmt::FormatUTC(std::chrono::system_clock::now(), "%Y-%m-%dT%H:%M:%SZ");
  c->Params.ExecutionId = executionId_;
  c->Params.ExecTimestamp = execTimestamp_;
  c->Params.SuiteId = id;
  c->Params.SuiteVersion = version;
  c->Params.PoolId = poolId;
  c->Params.GroupIds = groupIds;
  c->Params.TestIds = testIds;
  c->Params.SkipGroupIds = skipGroupIds;
  c->Params.UserData = std::move(userData);
  c->Params.UserDataFileName = userDataFileName;
  c->Params.StopOnFirstFailure = stopOnFirstFailure;
  return std::vector<command::StartSuiteCommandPtr>{c};
}

bool Command::ChooseToUpdateTemplate(const std::string& answer) {
  auto product = versionupdate::GetSuiteInfo(hostAgentConfig_->TestPath);
  if (!product) return false;
  std::string text;
  if (product->Name == "Zlk") {
    text = fmt::format(
        "Your Grel policy template is not the latest. We suggest you to update the Grel policy template: {}. Please "
        "note we will soon mandate all versions of Vyt to use latest policy. Would you like to manually update your "
        "Grel policy template now? (y/n)",
        build_settings::kZlkAccountSetupUrl);
  } else if (product->Name == "Qavn") {
    text = fmt::format(
        "Your Grel policy template is not the latest. If you continue with existing policy, few test groups might "
        "fail. We suggest you to update the Grel policy template: {}. Would you like to manually update your Grel "
        "policy template now? (y/n)",
        build_settings::kQavnAccountSetupUrl);
  } else {
    return false;
  }
  const char* kFollow = "Please follow the instructions in the above link to update your template.";
  int relay = cliutils::GetPipeConnectedToStdin();
  if (!answer.empty()) {
    *out_ << text << "\n" << fmt::format("Cli input detected, defaulting to: {}", answer) << "\n";
    if (answer == "y") {
      *out_ << kFollow << "\n" << std::flush;
      return true;
    }
    *out_ << std::flush;
    return false;
  }
  cliutils::CliUtil prompt(cliutils::NewLineReader(0, cliutils::kMaxLineBytes));
  for (int attempt = 1; attempt <= kTemplatePromptTries; ++attempt) {
    *out_ << std::flush;
    auto reply = prompt.PromptUserToRespondWithinTimeout(text, kTemplatePromptTimeout, relay);
    std::string typed = reply ? *reply : "n";
    std::string lower = Lower(typed);
    if (lower == "n") return false;
    if (lower == "y") {
      *out_ << kFollow << "\n" << std::flush;
      return true;
    }
    text = fmt::format("the choice made (input provided \"{}\") is not valid, please select (y/n)", typed);
  }
  *out_ << "Continuing execution..." << "\n" << std::flush;
  return false;
}

base::Status Command::RunSuites() {
  auto def = logger::Default();
  auto fail = [&](const std::string& message, const base::Error& err) -> base::Status {
    def->Error(message, {F("err", err)});
    Send(1);
    return base::Fail(err);
  };

  auto suites = serviceManager_->SuiteManagerInstance();
  if (!suites) {
    Send(1);
    return base::Fail(suites.error());
  }
  auto devices = serviceManager_->DeviceManagerInstance();
  if (!devices) {
    Send(1);
    return base::Fail(devices.error());
  }
  SetRunServices(*suites, *devices);

  auto commands = parseRunSuiteCommand();
  if (!commands) {
    def->Error("Unable to parse run-suite command", {F("err", commands.error())});
    def->Info("You could type vytrig run-suite -h,--help to learn more about run-suite options");
    Send(1);
    return base::Fail(commands.error());
  }
  const auto& first = commands->front()->Params;
  def->Info("Running", {F("vyt", buildconfigurations::Config().VytVersion), F("suite", first.SuiteId + "_" + first.SuiteVersion),
                        F("pool", first.PoolId)});
  auto executor = serviceManager_->ExecutorInstance();
  metrics::MetricClientPtr m = executor->Metrics();
  if (!m) m = std::make_shared<metrics::NoOpMetrics>();
  m->AddDimension(Dim("suiteId", Kind::String), first.SuiteId);

  auto info = deviceManager_->GetDeviceAndResourceInfo(first.PoolId);
  if (!info) return fail("Unable to setup devices", info.error());
  if (auto s = deviceManager_->CheckForSuiteSpecificAttributes(first.SuiteId, first.PoolId); !s) {
    return fail("Unable to check device attributes", s.error());
  }
  logger::LoggerPtr serverLogger = logger::Find("vyt_server.log");
  if (!serverLogger) serverLogger = def;
  auto store = vytserver::device::creators::NewConnectableStore(info->first, info->second, serverLogger);
  if (!store) return fail("Unable to setup devices", store.error());

  // A run connects its devices when it is stored in the tracker and
  // disconnects them when it is removed.
  auto tracker = vytserver::testRunTracker::NewTestRunTracker(serverLogger);
  auto connectables = vytserver::device::connectable::NewManager(
      vytserver::device::connectable::filter::NewTestRunFilter(tracker), *store, serverLogger);
  tracker->RegisterTestRunStartHook([connectables](const std::string& id) { return connectables->ConnectToDevices(id); },
                                    false);
  tracker->RegisterTestRunEndHook(
      [connectables](const std::string& id) { return connectables->DisconnectFromDevices(id); }, true);

  auto taskManager = serviceManager_->TaskManagerInstance();
  auto server = serviceManager_->ServerInstance(connectables, tracker, nullptr, serverLogger, def);
  if (!server) return fail("Failed to start Vyt server", server.error());
  auto taskRunner = serviceManager_->TaskRunnerInstance();
  auto earlyExit = serviceManager_->EarlyExitManagerInstance(tracker);
  std::shared_ptr<const vytserver::config::ServerNetworkConfig> serverConfig = (*server)->Config();
  auto scheduler = serviceManager_->SchedulerInstance(serverConfig, tracker);
  auto signals = serviceManager_->SignalHandlerInstance();
  // From here the first interrupt stops scheduling and cleans up.
  signals->SetupCloseHandler();

  if (!m->IsAPIAccessible() && ChooseToUpdateTemplate(forceManagedPolicyUpdate_)) {
    Send(0);
    return {};
  }
  if (first.SuiteId == "Zlk" || first.SuiteId == "Qavn" || first.SuiteId == "Qavn2") {
    versionupdate::Versionupdatestruct update = versionupdate::NewVersionUpdate();
    if (update.ChooseToUpdateVyt(*hostAgentConfig_, *m, forceVytUpdate_)) {
      Send(0);
      return {};
    }
  }

  if (auto s = (*server)->StartListening(0); !s) return fail("Failed to start Vyt server", s.error());
  struct StopOnReturn {
    std::shared_ptr<vytserver::VytServer> server;
    ~StopOnReturn() {
      if (auto s = server->StopListening(); !s) logger::Default()->Error(s.error().What());
    }
  } stopOnReturn{*server};

  auto scheduleCount = std::make_shared<std::atomic<int32_t>>(static_cast<int32_t>(commands->size()));
  bool scheduledAtLeastOne = false;
  auto completionCallback = [this, scheduleCount] {
    if (scheduleCount->fetch_sub(1) - 1 == 0) Send(0);
  };

  testSuiteAutoUpdate::DownloadTestSuite download =
      testSuiteAutoUpdate::NewDownloadTestSuite(forceTestSuiteUpdate_, cliutils::GetPipeConnectedToStdin());

  command::Services services;
  services.Scheduler = scheduler;
  services.SuiteManager = suiteManager_;
  services.DeviceManager = deviceManager_;
  services.TaskManager = taskManager;
  services.Executor = executor;
  services.Config = hostAgentConfig_;
  services.ServerConfig = serverConfig;
  services.TestRunTracker = tracker;
  services.AutoUpdate = testSuiteAutoUpdater_;
  services.DownloadTestSuiteHandle = &download;
  services.TaskRunner = taskRunner;
  services.EarlyExit = earlyExit;

  for (const auto& c : *commands) {
    const auto& p = c->Params;
    const bool isSuite = p.GroupIds.empty() && p.SkipGroupIds.empty();
    if (isSuite) earlyExit->SetIsFullSuite(true);
    m->AddDimension(Dim("isSuite", Kind::Bool), isSuite);
    if (auto pool = deviceManager_->GetDevicePool(p.PoolId)) {
      const auto& devicesOfPool = (*pool)->Pool().Devices;
      m->AddDimension(Dim("devicePoolSize", Kind::Int), metrics::Int{static_cast<int64_t>(devicesOfPool.size())});
      if (!devicesOfPool.empty()) {
        m->AddDimension(Dim("dut_os", Kind::String), Lower(devicesOfPool.front().OperatingSystem));
      }
    }
    if (auto found = suiteManager_->SearchSuites(p.SuiteId, p.SuiteVersion); !found) {
      def->Error(fmt::format("Suite with name {} and version {} does not exist", p.SuiteId, p.SuiteVersion),
                 {F("suiteId", p.SuiteId), F("suiteVersion", p.SuiteVersion), F("err", found.error())});
      continue;
    }
    m->AddDimension(Dim("suiteVersion", Kind::String), p.SuiteVersion);
    auto timer = metrics::NewTimerMetric(fmt::format("suite_{}_timer", p.SuiteId));
    c->AddCompletionListener([timer, executor, completionCallback] {
      timer->EndTimerAndCollect(executor->Metrics().get());
      completionCallback();
    });
    def->Info("", {F("executionId", p.ExecutionId), F("suiteId", p.SuiteId)});
    if (auto s = c->Execute(services); !s) {
      if (scheduleCount->fetch_sub(1) - 1 == 0 && scheduledAtLeastOne) Send(0);
      def->Error(fmt::format("Unable to run suite {} version {} on device pool {}", p.SuiteId, p.SuiteVersion, p.PoolId),
                 {F("suiteId", p.SuiteId), F("suiteVersion", p.SuiteVersion), F("err", s.error())});
      m->CollectMetric(metrics::NewCountMetric(
          fmt::format("suite_{}_failure", p.SuiteId), 1,
          metrics::DimensionMap{{Dim("suiteVersion", Kind::String), p.SuiteVersion},
                                {Dim("suiteId", Kind::String), p.SuiteId},
                                {Dim("error", Kind::String), s.error().What()},
                                {Dim("isSuite", Kind::Bool), isSuite},
                                {Dim("isSuccess", Kind::Bool), false}}));
    } else {
      scheduledAtLeastOne = true;
    }
  }
  if (scheduledAtLeastOne) return {};
  def->Error("Did not schedule any tests.");
  Send(1);
  return base::Fail("could not schedule given suite");
}

}  // namespace vytrig::cli
