// ValidateParallelTesting: test cases of several devices may run at once only
// when every build and flash command and every configuration file the user
// names works on the run's own copy of the sources.
#include <ranges>

#include <fmt/format.h>

#include "vytrig/state/decode.h"
#include "vytrig/state/device_features.h"
#include "vytrig/state/device_states.h"
#include "vytrig/state/run_values.h"
#include "vytrig/vytContext/context.h"

namespace vytrig::state {
namespace {

constexpr std::string_view kSourcePath = "{{testData.sourcePath}}";
constexpr std::string_view kSdkPath = "{{sdkPath}}";

// A list as its elements joined by ","; anything else as its text form.
base::Result<std::string> TextOf(const nlohmann::json& value) {
  if (value.is_array()) return vytContext::ConvertSliceToString(value, ",");
  return vytContext::ConvertToString(value);
}

// An absent value reads as null, which has no text form.
base::Result<std::string> Required(const vytContext::Context& c, std::string_view path) {
  auto v = c.PeekValue(path);
  return TextOf(v ? *v : nlohmann::json());
}

base::Result<std::string> Optional(const vytContext::Context& c, std::string_view path) {
  auto v = c.PeekValue(path);
  if (!v) return std::string();
  return TextOf(*v);
}

std::vector<std::string> SplitAtCommas(std::string_view text) {
  std::vector<std::string> out;
  for (auto part : std::views::split(text, ',')) out.emplace_back(part.begin(), part.end());
  return out;
}

bool otaFeatureEnabled(const device::types::DevicePool& pool) {
  for (const auto& f : pool.Features) {
    if (f.Name == "OTA") return ToLower(f.Value) == "yes";
  }
  return false;
}

std::string MoreDevicesMessage(std::string_view fields) {
  return fmt::format("found more than one device in device pool: please add {{{{testData.sourcePath}}}} placeholder "
                     "for all build commands, flash commands and {} fields or keep only one device in device pool",
                     fields);
}

std::string PlaceholderMessage(std::string_view fields) {
  return fmt::format("if you intend to use the {{{{testData.sourcePath}}}} placeholder value, check that it is "
                     "provided/exists in all build commands, flash commands, and {} fields; otherwise, make sure "
                     "that {{{{testData.sourcePath}}}} is not used",
                     fields);
}

// Every test case of every group (not the before and after cases) gets the
// argument on every host system.
void isParallel(suite::types::Suite& suite) {
  std::lock_guard lock(SuiteRecordLock());
  for (const auto& group : suite.Groups) {
    for (const auto& tc : group->TestCases) {
      for (auto* cmd : {&tc->Execution.Mac, &tc->Execution.Win, &tc->Execution.Linux}) {
        cmd->Args.push_back("--parallel");
      }
    }
  }
}

}  // namespace

bool containsSDKorSourceCodePath(std::string_view text) {
  return text.find(kSdkPath) != std::string_view::npos || text.find(kSourcePath) != std::string_view::npos;
}

base::Status filesContainSourceCodePath(const std::vector<std::string>& files, bool required) {
  std::vector<std::string> missing;
  for (const auto& f : files) {
    if (!f.empty() && f.find(kSourcePath) == std::string::npos) missing.push_back(f);
  }
  if (missing.empty()) return {};
  return base::Fail(fmt::format("The following files configured in zelkosConfiguration {} section do not contain "
                                "{{{{testData.sourcePath}}}} placeholder: {}",
                                required ? "required" : "optional", fmt::join(missing, ", ")));
}

void publishErrorLogToEventBus(workflow::EventBus& bus, std::string message, const std::string& executionId) {
  workflow::PublishLog(bus, "ERROR", std::move(message), {{"executionId", executionId}});
}

workflow::ExecutionResult ValidateParallelTesting::Execute(const workflow::ContextPtr& ctx,
                                                           const workflow::EventBusPtr& bus) const {
  const std::string executionId = Text(*ctx, keys::kExecutionId).value_or("");
  workflow::ExecutionResult result = Continue(End);
  auto fail = [&](std::string message, std::string error = kValidationError) {
    publishErrorLogToEventBus(*bus, std::move(message), executionId);
    result.Error = std::move(error);
    return result;
  };
  auto pool = Object<device::types::DevicePool>(*ctx, keys::kPool);
  if (!pool) return fail(pool.error().What());
  auto suite = Object<suite::types::Suite>(*ctx, keys::kSuite);
  if (!suite) return fail(suite.error().What());
  auto userData = Object<const nlohmann::json>(*ctx, keys::kUserData);
  if (!userData) return fail(userData.error().What());

  if ((*suite)->Id != "Zlk" && (*suite)->Id != "Qavn") {
    workflow::PublishLog(*bus, "ERROR",
                         fmt::format("Unsupported suite {} encountered in ValidateParallelTesting: this state can only "
                                     "be used by Vyt for Thornmoss or Vyt for Zelkos.",
                                     (*suite)->Id));
    workflow::ExecutionResult unsupported;
    unsupported.End = true;
    return unsupported;
  }

  auto run = vytContext::NewContext();
  if (auto st = run->PutValue("userData", **userData); !st) return fail(st.error().What());
  auto build = Required(*run, "$.userData.buildTool.command");
  if (!build) {
    const std::string why = build.error().What();
    return fail("failed to obtain build commands in userdata with error: " + why,
                std::string(kValidationError) + ": " + why);
  }
  auto flash = Required(*run, "$.userData.flashTool.command");
  if (!flash) return fail("failed to obtain flash commands from userdata with error: " + flash.error().What());
  auto vendorPath = Optional(*run, "$.userData.vendorPath");
  if (!vendorPath) return fail("failed to obtain vendor path from userdata with error: " + vendorPath.error().What());
  auto requiredFiles = Optional(*run, "$.userData.zelkosFileConfiguration.required.filePath[:]");
  if (!requiredFiles) {
    return fail("failed to obtain zelkosConfiguration required files list from userdata with error: " +
                requiredFiles.error().What());
  }
  auto sdkVersion = Optional(*run, "$.userData.sdkConfiguration.version");
  if (!sdkVersion) return fail("failed to obtain SDK version from userdata with error: " + sdkVersion.error().What());
  const bool ota = otaFeatureEnabled(**pool);
  std::string optionalFiles;
  if (ota) {
    auto files = Optional(*run, "$.userData.zelkosFileConfiguration.optional.filePath[:]");
    if (!files) {
      return fail("failed to obtain zelkosConfiguration optional files list from userdata with error: " +
                  files.error().What());
    }
    optionalFiles = std::move(*files);
  }

  const bool commands = containsSDKorSourceCodePath(*build) && containsSDKorSourceCodePath(*flash);
  const bool noCommands = !containsSDKorSourceCodePath(*build) && !containsSDKorSourceCodePath(*flash);
  const bool oneDevice = (*pool)->Devices.size() == 1;

  if (!sdkVersion->empty() && !requiredFiles->empty()) {
    base::Status files = filesContainSourceCodePath(SplitAtCommas(*requiredFiles), true);
    if (ota) {
      if (auto optional = filesContainSourceCodePath(SplitAtCommas(optionalFiles), false); !optional) {
        if (files) {
          files = optional;
        } else {
          files = base::Fail(files.error().What() + ". " + optional.error().What());
        }
      }
    }
    if (commands && files) {
      isParallel(**suite);
      return result;
    }
    if (noCommands && !files) {
      if (oneDevice) return result;
      return fail(MoreDevicesMessage("zelkosFileConfiguration") + ". " + files.error().What());
    }
    return fail(PlaceholderMessage("zelkosFileConfiguration"));
  }

  const bool vendor = vendorPath->find(kSourcePath) != std::string::npos;
  if (commands && vendor) {
    isParallel(**suite);
    return result;
  }
  if (noCommands && !vendor) {
    if (oneDevice) return result;
    return fail(MoreDevicesMessage("vendorPath"));
  }
  return fail(PlaceholderMessage("vendorPath"));
}

base::Result<workflow::StatePtr> ValidateParallelTestingBuilder::FromJson(std::string_view json,
                                                                          const workflow::StateFactoryPtr&) const {
  return DecodeState<ValidateParallelTesting>(json);
}

}  // namespace vytrig::state
