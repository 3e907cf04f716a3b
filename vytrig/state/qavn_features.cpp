// The edge-runtime (Qavn) suite's device checks: exactly the five test
// features besides a few descriptive ones, values that fit the way the
// device under test is reached, and the "hsm" and "machineLearning" records
// that the declared features need.
#include <algorithm>

#include <fmt/format.h>

#include "vytrig/state/device_features.h"
#include "vytrig/state/run_values.h"

namespace vytrig::state {
namespace {

using device::types::DevicePoolFeature;

constexpr std::string_view kTestFeatures[] = {"ml", "hsi", "docker", "container", "streamManagement"};
constexpr std::string_view kOtherFeatures[] = {"os", "arch", "processor", "mlFennixContainerizationMode"};

template <size_t N>
bool In(const std::string_view (&names)[N], const std::string& name) {
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

const DevicePoolFeature* Find(const FeatureMap& features, const std::string& name) {
  auto it = features.find(name);
  return it == features.end() ? nullptr : it->second;
}

void Error(workflow::EventBus& bus, std::string message) { workflow::PublishLog(bus, "ERROR", std::move(message)); }

bool HsmComplete(const device::types::HSM& h) {
  return !h.P11Provider.empty() && !h.SlotLabel.empty() && !h.SlotUserPin.empty() && !h.PrivateKeyLabel.empty() &&
         !h.OpenSSLEngine.empty();
}

// The containerization mode, the processor and the machine-learning record
// of a pool that declares a framework.
bool validateMlFeatures(const FeatureMap& features, const device::types::DevicePool& pool,
                        const std::string& protocolType, workflow::EventBus& bus) {
  bool valid = true;
  const DevicePoolFeature* mode = Find(features, "mlFennixContainerizationMode");
  if (!validateMlFennixContainerizationModeValues(mode ? *mode : DevicePoolFeature{}, protocolType)) {
    Error(bus, invalidQavnMlFennixContainerizationMode(protocolType, mode));
    valid = false;
  }
  const DevicePoolFeature* processor = Find(features, "processor");
  if (!processor) {
    Error(bus, fmt::format("Feature '{}' is required for ml feature tests. Please provide one of the following values "
                           "in device.json: [{}, {}]",
                           "processor", "cpu", "gpu"));
    valid = false;
  } else if (const std::string p = ToLower(processor->Value); p != "cpu" && p != "gpu") {
    Error(bus, fmt::format("Invalid value '{}' for feature '{}'. Please provide one of the following values in "
                           "device.json: [{}, {}]",
                           processor->Value, "processor", "cpu", "gpu"));
    valid = false;
  }
  if (!validateMachineLearningValues(pool.ML, features, bus)) {
    Error(bus, fmt::format("If you are trying to qualify for ML make sure 'machineLearning' is properly configured. "
                           "Refer to {} for more help",
                           kThornmossMachineLearningLink));
    valid = false;
  }
  return valid;
}

}  // namespace

std::string invalidQavnFeatureMessage(const std::string& protocolType, const DevicePoolFeature& f) {
  const bool docker = protocolType == "docker";
  if (f.Name == "ml") {
    if (docker) {
      return fmt::format("Invalid value '{}' for feature '{}'. Please provide the following values in device.json: "
                         "[{}, {}, {}] or [{}]",
                         f.Value, f.Name, "mxnet", "tensorflow", "quvar", "no");
    }
    return fmt::format("Invalid value '{}' for feature '{}'. Please provide one or a combination of the following "
                       "values in device.json: [{}, {}, {}] or [{}]",
                       f.Value, f.Name, "mxnet", "tensorflow", "quvar", "no");
  }
  if (docker && (f.Name == "hsi" || f.Name == "docker" || f.Name == "container")) {
    return fmt::format("Invalid value '{}' for feature '{}'. Please provide the following values in device.json: [{}]",
                       f.Value, f.Name, "no");
  }
  return fmt::format(
      "Invalid value '{}' for feature '{}'. Please provide one of the following values in device.json: [{}, {}]",
      f.Value, f.Name, "yes", "no");
}

std::string invalidQavnMlFennixContainerizationMode(const std::string& protocolType, const DevicePoolFeature* mode) {
  constexpr const char* kName = "mlFennixContainerizationMode";
  const bool docker = protocolType == "docker";
  if (mode) {
    if (docker) {
      return fmt::format(
          "Invalid value '{}' for feature '{}'. Please provide the following values in device.json: [{}]", mode->Value,
          kName, "process");
    }
    return fmt::format("Invalid value '{}' for feature '{}'. Please provide one of the following values in "
                       "device.json: [{}, {}, {}]",
                       mode->Value, kName, "container", "process", "both");
  }
  if (docker) {
    return fmt::format(
        "Feature '{}' is required for ml feature tests. Please provide the following values in device.json: [{}]",
        kName, "process");
  }
  return fmt::format("Feature '{}' is required for ml feature tests. Please provide one of the following values in "
                     "device.json: [{}, {}, {}]",
                     kName, "container", "process", "both");
}

bool validateMachineLearningValues(const device::types::MachineLearning& ml, const FeatureMap& features,
                                   workflow::EventBus& bus) {
  bool valid = true;
  const DevicePoolFeature* framework = Find(features, "ml");
  // The value as written: a framework named in capitals asks for no model.
  if (framework && framework->Value.find("quvar") != std::string::npos && ml.DlrModelPath.empty()) {
    Error(bus, "quvarModelPath is required to use the quvar framework");
    valid = false;
  }
  const DevicePoolFeature* modeFeature = Find(features, "mlFennixContainerizationMode");
  const DevicePoolFeature* processorFeature = Find(features, "processor");
  const std::string mode = modeFeature ? ToLower(modeFeature->Value) : "";
  const bool gpu = processorFeature && ToLower(processorFeature->Value) == "gpu";
  if (mode == "container" || mode == "both") {
    const auto& env = ml.EnvironmentVariables;
    if (gpu && (!env || env->empty())) {
      workflow::PublishLog(bus, "WARN",
                           "If you are testing Fennix functions that run with containerization on GPU devices, you "
                           "may need to add envrionment variables for the GPU library");
    }
    const auto defined = [&](const char* key) {
      return env && std::any_of(env->begin(), env->end(),
                                [&](const auto& e) { return e.Key == key && !e.Value.empty(); });
    };
    if (gpu && (!defined("PATH") || !defined("LD_LIBRARY_PATH"))) {
      Error(bus, fmt::format("If {} feature is set to '{}' or '{}', you need to configure the following keys: [{}, {}]",
                             "mlFennixContainerizationMode", "container", "both", "PATH", "LD_LIBRARY_PATH"));
      valid = false;
    }
  }
  if (gpu && (!ml.DeviceResources || ml.DeviceResources->empty())) {
    Error(bus, "GPU devices must specify the device resrouces to be accessed by Fennix functions");
    return false;
  }
  return valid;
}

bool validateQavnFeatures(const FeatureMap& features, const std::shared_ptr<device::types::DevicePool>& pool,
                          workflow::Context& ctx, workflow::EventBus& bus) {
  size_t featureTestCount = 0;
  size_t featureOtherCount = 0;
  for (const auto& [name, f] : features) {
    if (In(kTestFeatures, name)) ++featureTestCount;
    if (In(kOtherFeatures, name)) ++featureOtherCount;
  }
  if (featureTestCount + featureOtherCount != features.size() || featureTestCount != std::size(kTestFeatures)) {
    Error(bus, fmt::format("Please provide all of the following features in device configuration: [{}, {}, {}, {}, "
                           "{}]\n Refer to {} for more help",
                           "container", "docker", "streamManagement", "hsi", "ml", kThornmossDeviceConfigurationLink));
    return false;
  }

  const std::string protocolType =
      !pool->Devices.empty() && pool->Devices.front().Conn.Protocol == "docker" ? "docker" : "ssh";
  bool valid = true;
  for (const auto& [name, f] : features) {
    if (name == "container" || name == "docker") {
      if (!validateFeatureValuesOfYesOrNoDockerNo(*f, protocolType)) {
        Error(bus, invalidQavnFeatureMessage(protocolType, *f));
        valid = false;
      }
    } else if (name == "streamManagement") {
      if (!validateFeatureValuesOfYesOrNo(*f)) {
        Error(bus, invalidQavnFeatureMessage(protocolType, *f));
        valid = false;
      }
    } else if (name == "hsi") {
      if (!validateFeatureValuesOfYesOrNoDockerNo(*f, protocolType)) {
        Error(bus, invalidQavnFeatureMessage(protocolType, *f));
        valid = false;
      } else if (ToLower(f->Value) == "yes") {
        if (!HsmComplete(pool->Hsm)) {
          Error(bus, fmt::format("If you are trying to qualify for HSI make sure 'hsm' is properly configured. Refer "
                                 "to {} for more help",
                                 kThornmossDeviceConfigurationLink));
          valid = false;
        }
      } else {
        workflow::PublishLog(
            bus, "INFO",
            fmt::format("Feature value for '{}' is [{}]. Ignoring 'hsm' config values", "hsi", f->Value));
        // Test cases read the pool later: without HSI they must see no HSM.
        pool->Hsm = device::types::HSM{};
        ctx.Set(keys::kPool, PoolValue(pool));
      }
    } else if (name == "ml") {
      if (!validateMLFrameworkValues(*f)) {
        Error(bus, invalidQavnFeatureMessage(protocolType, *f));
        valid = false;
      } else if (ToLower(f->Value) != "no") {
        valid = validateMlFeatures(features, *pool, protocolType, bus) && valid;
      }
    }
  }

  if (!valid) {
    std::string hint;
    if (protocolType == "docker") {
      hint = " Right now if the device under test(DUT) is a docker container, features [container, docker, hsi] are "
             "not supported and for feature [mlFennixContainerizationMode] only when its value is [process] "
             "supported.";
    }
    hint += std::string(" For more information about setting configuration, please read: ") +
            kThornmossDeviceConfigurationLink;
    Error(bus, std::move(hint));
  }
  return valid;
}

}  // namespace vytrig::state
