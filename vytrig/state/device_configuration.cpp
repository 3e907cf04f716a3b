// ValidateDeviceConfiguration: the pool's declared features against the
// rules of the suite's family.
#include <fmt/format.h>

#include "vytrig/state/decode.h"
#include "vytrig/state/device_features.h"
#include "vytrig/state/device_states.h"
#include "vytrig/state/run_values.h"

namespace vytrig::state {

workflow::ExecutionResult ValidateDeviceConfiguration::Execute(const workflow::ContextPtr& ctx,
                                                               const workflow::EventBusPtr& bus) const {
  auto pool = Object<device::types::DevicePool>(*ctx, keys::kPool);
  auto suite = Object<suite::types::Suite>(*ctx, keys::kSuite);
  if (!pool || !suite) {
    // Nothing could be checked, which must not pass for a valid pool.
    workflow::PublishLog(*bus, "ERROR", (pool ? suite.error() : pool.error()).What());
    ctx->Set(keys::kHasValidationErrors, workflow::Value(true));
    return Continue(End);
  }
  const std::string& suiteId = (*suite)->Id;
  const FeatureMap features = makeFeatureMap(**pool);
  bool allFeaturesValid = true;
  if (suiteId == "Zlk") {
    allFeaturesValid = validateZlkFeatures(features, **pool, *bus);
  } else if (suiteId == "Qavn") {
    allFeaturesValid = validateQavnFeatures(features, *pool, *ctx, *bus);
  } else if (suiteId != "Qavn2") {
    workflow::PublishLog(*bus, "ERROR",
                         fmt::format("Unsupported suite {} encountered in ValidateDeviceConfiguration: this state can "
                                     "only be used by Vyt for Thornmoss or Vyt for Zelkos.",
                                     suiteId));
    workflow::ExecutionResult unsupported;
    unsupported.End = true;
    return unsupported;
  }

  if (!allFeaturesValid) {
    ctx->Set(keys::kHasValidationErrors, workflow::Value(true));
    return Continue(End);
  }
  for (auto& f : (*pool)->Features) {
    f.Value = ToLower(f.Value);
    for (auto& c : f.Configs) c.Value = ToLower(c.Value);
  }
  return Continue(End);
}

base::Result<workflow::StatePtr> ValidateDeviceConfigurationBuilder::FromJson(std::string_view json,
                                                                              const workflow::StateFactoryPtr&) const {
  return DecodeState<ValidateDeviceConfiguration>(json);
}

}  // namespace vytrig::state
