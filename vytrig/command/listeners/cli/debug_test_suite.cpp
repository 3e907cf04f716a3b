// The debug-test-suite action: the callback server in debug mode over one
// debug context, the chosen devices connected once, the environment a test
// case started by hand needs, and a wait for the interrupt.
#include <filesystem>
#include <map>

#include <fmt/format.h>
#include <re2/re2.h>

#include "vytrig/command/listeners/cli/command.h"
#include "vytrig/command/listeners/cli/debug_session.h"
#include "vytrig/common/credentials/credentials.h"
#include "vytrig/suite/types/json_form.h"
#include "vytrig/testrun/testrun.h"
#include "vytrig/vytserver/device/connectable/filter/filter.h"
#include "vytrig/vytserver/device/creators/creators.h"

namespace vytrig::cli {

using logger::F;

base::Result<ResourceNames> ParseResources(const std::vector<std::string>& raw) {
  static const RE2 idAndName("^(.+):(.+)$");
  ResourceNames byId;
  std::map<std::string, std::string> ownerOfName;
  for (const auto& value : raw) {
    std::string id, name;
    if (!RE2::FullMatch(value, idAndName, &id, &name)) {
      return base::Fail("the resource flag must contain an id and list of names to be given to that id");
    }
    if (ownerOfName.count(name)) {
      return base::Fail(fmt::format("cannot use name '{}' for resource with id '{}' because it has already been "
                                    "specified. Please specify only unique names for resources",
                                    name, id));
    }
    ownerOfName[name] = id;
    byId[id].push_back(name);
  }
  return byId;
}

suite::types::TestData createDebugTestData(const config::Config& conf, const std::string& executionId) {
  namespace fs = std::filesystem;
  suite::types::TestData data;
  auto creds = credentials::GetSuiteCredentialsFromKez(conf);
  if (creds) {
    data.KezCredentials = *creds;
  } else {
    logger::Default()->Debug("unable to retrieve kez credentials",
                             {F("executionId", executionId), F("err", creds.error())});
  }
  const fs::path folder = fs::path(conf.ReportPath) / executionId;
  data.SourcePath = (folder / "debug_source_path").string();
  data.TestArtifactsPath = (folder / "debug_artifacts").string();
  data.LogFilePath = (folder / "logs" / "debug.log").string();
  data.TestExecutionPath = folder.string();
  return data;
}

base::Result<std::shared_ptr<vytContext::Context>> createDebugContext(
    const std::optional<device::types::Device>& dut, const std::vector<device::types::GlobalResourceDevice>& resources,
    const std::optional<device::types::DevicePool>& pool, const nlohmann::json& userData, const config::Config& conf,
    const std::string& executionId) {
  auto ctx = vytContext::NewContext();
  device::types::MatchedGlobalResourceDevices all{resources};
  const std::pair<const char*, nlohmann::json> first[] = {
      {"device", dut ? nlohmann::json(device::types::ToJson(*dut)) : nlohmann::json()},
      {"resource", nlohmann::json(device::types::ToJson(all))},
      {"devicePool", pool ? nlohmann::json(device::types::ToJson(*pool)) : nlohmann::json()},
      {"userData", userData},
  };
  for (const auto& [key, value] : first) {
    if (auto s = ctx->PutValue(key, value); !s) return base::Fail(s.error());
  }
  auto data = createDebugTestData(conf, executionId);
  std::error_code ec;
  std::filesystem::create_directories(data.TestArtifactsPath, ec);
  if (ec) return base::Fail(fmt::format("mkdir {}: {}", data.TestArtifactsPath, ec.message()));
  if (auto s = ctx->PutValue("testData", nlohmann::json(suite::types::ToJson(data))); !s) return base::Fail(s.error());
  if (auto s = ctx->PutValue("config", nlohmann::json(conf.ToJson())); !s) return base::Fail(s.error());
  return ctx;
}

void printInfoMessages(const std::vector<std::string>& messages, const std::string& consoleOnly,
                       const logger::LoggerPtr& log, const logger::LoggerPtr& console) {
  for (size_t i = 0; i < messages.size(); ++i) {
    if (i > 0) log->Info("");
    size_t start = 0;
    for (;;) {
      size_t nl = messages[i].find('\n', start);
      std::string line = messages[i].substr(start, nl == std::string::npos ? std::string::npos : nl - start);
      // The line with the secret goes to the console only, never to a file.
      if (!consoleOnly.empty() && line.find(consoleOnly) != std::string::npos) {
        console->Info(line);
      } else {
        log->Info(line);
      }
      if (nl == std::string::npos) break;
      start = nl + 1;
    }
  }
}

std::string DeviceMessage(const std::optional<device::types::Device>& dut, const ResourceNames& names) {
  std::string text;
  if (dut) text += fmt::format("\n\t- The device under test with '{}' as the id and the empty string for the name", dut->Id);
  for (const auto& [id, list] : names) {
    text += fmt::format("\n\t- A resource device with '{}' as the id and names: [{}]", id, fmt::join(list, " "));
  }
  if (text.empty()) return "No devices or resources are configured for this debug session.";
  return "The following devices are available for the test:" + text;
}

base::Status Command::DebugTestSuite() {
  bool logError = true;
  auto run = [&]() -> base::Status {
    auto devices = serviceManager_->DeviceManagerInstance();
    if (!devices) {
      logError = false;
      return base::Fail(devices.error());
    }
    deviceManager_ = *devices;
    std::string poolId = cmd_->GetText("pool-id");
    auto names = ParseResources(cmd_->GetList("resource"));
    if (!names) {
      return base::Fail(fmt::format(
          "failed to parse resource flag arguments: {}. Please see the help option for more info/examples on the "
          "format",
          names.error().What()));
    }
    int port = cmd_->Integers.count("port") ? cmd_->Integers.at("port") : 0;
    std::string userdata = cmd_->GetText("userdata");

    if (poolId.empty()) {
      auto pools = deviceManager_->ListDevicePools();
      if (pools.size() == 1) poolId = pools.front();
    }
    std::optional<device::types::DevicePool> pool;
    std::optional<device::types::Device> dut;
    if (!poolId.empty()) {
      auto found = deviceManager_->GetDevicePool(poolId);
      if (!found) return base::Fail(found.error());
      pool = (*found)->Pool();
      dut = pool->Devices.front();
    }
    auto info = deviceManager_->GetDeviceAndResourceInfo(poolId);
    if (!info) return base::Fail(info.error());
    std::vector<std::string> unknown;
    for (const auto& [id, _] : *names) {
      bool known = std::any_of(info->second.begin(), info->second.end(), [&](const auto& r) { return r.Id == id; });
      if (!known) unknown.push_back(id);
    }
    if (!unknown.empty()) {
      return base::Fail(fmt::format("the following global resource ids don't exist: [{}]", fmt::join(unknown, " ")));
    }
    nlohmann::json userData;
    if (!userdata.empty()) {
      auto loaded = loadUserdata(userdata);
      if (!loaded) return base::Fail(fmt::format("couldn't load userdata file: {}", loaded.error().What()));
      userData = std::move(*loaded);
    }
    auto ctx = createDebugContext(dut, info->second, pool, userData, *hostAgentConfig_, executionId_);
    if (!ctx) return base::Fail(fmt::format("couldn't create context: {}", ctx.error().What()));

    auto def = logger::Default();
    logger::LoggerPtr serverLogger = logger::Find("vyt_server.log");
    if (!serverLogger) serverLogger = def;
    auto store = vytserver::device::creators::NewConnectableStore(info->first, info->second, serverLogger);
    if (!store) return base::Fail(store.error());
    auto filter = vytserver::device::connectable::filter::NewStaticFilter(dut ? dut->Id : "", *names);
    if (!filter) return base::Fail(filter.error());
    auto connectables = vytserver::device::connectable::NewManager(*filter, *store, serverLogger);
    auto server = serviceManager_->ServerInstance(connectables, nullptr, testrun::NewRunContextAdapter(*ctx),
                                                  serverLogger, def);
    if (!server) return base::Fail(server.error());
    auto signals = serviceManager_->SignalHandlerInstance();
    if (auto s = connectables->ConnectToDevices(""); !s) return base::Fail(s.error());
    if (auto s = (*server)->StartListening(port); !s) return base::Fail(s.error());
    struct StopOnReturn {
      std::shared_ptr<vytserver::VytServer> server;
      ~StopOnReturn() {
        if (auto s = server->StopListening(); !s) logger::Default()->Error(s.error().What());
      }
    } stopOnReturn{*server};

    auto config = (*server)->Config();
    const std::string secretLine = fmt::format("\t{}={}", "VYT_SECRET", config->Secret());
    printInfoMessages(
        {"The Vyt server is ready to accept commands. Please note that Vyt in debug mode is not identical to normal "
         "execution:\n\t- Environment and command line arguments set in suite.json/test.json files are not "
         "provided to your test suite. Instead, use your IDE to set these.\n\t- Some APIs behave differently. For "
         "example, the test result reporting API just logs results to the console.\n\t- A single device is chosen "
         "from the specified pool for the entire debug session.\n\t- Resource devices must be manually selected - "
         "see the help command for more info.",
         DeviceMessage(dut, *names),
         fmt::format("Set the following additional environment variables in your IDE before running a test "
                     "suite:\n\t{}={}\n\t{}={}",
                     "VYT_SERVER_PORT", config->ListeningPort(), "VYT_SECRET", config->Secret()),
         fmt::format("Logs for this debug session will appear in the results folder with execution id: {}.",
                     executionId_),
         "Vyt will keep running until you stop it (e.g. through ctrl+c)."},
        secretLine, def, std::make_shared<logger::Logger>("console", logger::StdoutSink(), def->GetLevel()));
    signals->WaitForInterrupt();
    return {};
  };
  base::Status result = run();
  if (!result && logError) logger::Default()->Error(result.error().What());
  Send(result ? 0 : 1);
  return result;
}

}  // namespace vytrig::cli
