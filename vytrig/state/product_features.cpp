// AddProductFeatures: product features decided from the verdict variables.
#include <algorithm>

#include <fmt/format.h>

#include "vytrig/logger/logger.h"
#include "vytrig/state/decode.h"
#include "vytrig/state/report_states.h"
#include "vytrig/state/run_values.h"

namespace vytrig::state {
namespace {

using workflow::ExecutionResult;

struct Verdict {
  bool supported = false;
  bool tested = false;
};

const suite::types::TestGroup* FindGroup(const suite::types::Suite& suite, const std::string& id) {
  for (const auto& g : suite.Groups) {
    if (g->Id == id) return g.get();
  }
  return nullptr;
}

std::string InvalidGroup(const std::string& id) {
  return fmt::format("The group \"{}\" is not valid. Verify that the group Id is valid.", id);
}

base::Result<Verdict> validateRequiredGroupsPass(const workflow::Context& ctx, const suite::types::Suite& suite,
                                                 const std::vector<std::string>& groups) {
  bool all = true;
  for (const auto& id : groups) {
    if (!FindGroup(suite, id)) return base::Fail(InvalidGroup(id));
    auto passed = ctx.Get(fmt::format("{}_passed", id)).Bool();
    if (!passed) return Verdict{false, false};
    all = all && *passed;
  }
  return Verdict{all, true};
}

base::Result<Verdict> validateRequiredTestCasesPass(const workflow::Context& ctx, const suite::types::TestGroup& group,
                                                    const std::vector<std::string>& cases) {
  bool all = true;
  for (const auto& id : cases) {
    bool known =
        std::any_of(group.TestCases.begin(), group.TestCases.end(), [&](const auto& tc) { return tc->Id == id; });
    if (!known) {
      return base::Fail(
          fmt::format("The test case is \"{}\" is not valid. Please verify the test case id is valid.", id));
    }
    auto passed = ctx.Get(fmt::format("{}_{}_passed", group.Id, id)).Bool();
    if (!passed) return Verdict{false, false};
    all = all && *passed;
  }
  return Verdict{all, true};
}

base::Result<Verdict> validateAtLeastOneGroupPass(const workflow::Context& ctx, const suite::types::Suite& suite,
                                                  const std::vector<std::string>& groups) {
  if (groups.empty()) return Verdict{true, true};
  bool tested = false;
  for (const auto& id : groups) {
    if (!FindGroup(suite, id)) return base::Fail(InvalidGroup(id));
    auto passed = ctx.Get(fmt::format("{}_passed", id)).Bool();
    if (passed && *passed) return Verdict{true, true};
    if (passed) tested = true;
  }
  return Verdict{false, tested};
}

}  // namespace

ExecutionResult AddProductFeatures::Execute(const workflow::ContextPtr& ctx, const workflow::EventBusPtr& bus) const {
  ExecutionResult result = Continue(End);
  auto fail = [&](const char* variable, const std::string& message) {
    ctx->Set(variable, workflow::Value(true));
    workflow::PublishLog(*bus, "ERROR", message);
    result.Error = kAddProductFeaturesError;
    return result;
  };
  auto reporter = Object<junitreporter::Reporter>(*ctx, keys::kReporter);
  if (!reporter) return fail(keys::kHasExecutionErrors, reporter.error().What());
  auto suite = Object<suite::types::Suite>(*ctx, keys::kSuite);
  if (!suite) return fail(keys::kHasExecutionErrors, suite.error().What());
  auto pool = Object<device::types::DevicePool>(*ctx, keys::kPool);
  if (!pool) return fail(keys::kHasExecutionErrors, pool.error().What());

  bool allRequiredSupported = true;
  std::vector<FeatureGroups> applicable;
  for (FeatureGroups f : Features) {
    if (f.ExecutionMethods) {
      if ((*pool)->Devices.empty())
        return fail(keys::kHasExecutionErrors, "No devices are configured in your device pool");
      const std::string& protocol = (*pool)->Devices.front().Conn.Protocol;
      if (std::find(f.ExecutionMethods->begin(), f.ExecutionMethods->end(), protocol) == f.ExecutionMethods->end()) {
        continue;
      }
    }
    base::Result<Verdict> verdict = Verdict{};
    if (!f.TestCases.empty()) {
      if (f.Groups.size() != 1) {
        return fail(keys::kHasValidationErrors,
                    fmt::format("Multiple group ids found: {}. Please use one group at a time when configuring test "
                                "case level product features.",
                                logger::FieldText(f.Groups)));
      }
      const auto* group = FindGroup(**suite, f.Groups.front());
      if (!group) {
        return fail(
            keys::kHasValidationErrors,
            fmt::format("The group \"{}\" is not valid. Please verify that the group Id is valid.", f.Groups.front()));
      }
      verdict = validateRequiredTestCasesPass(*ctx, *group, f.TestCases);
    } else {
      auto required = validateRequiredGroupsPass(*ctx, **suite, f.Groups);
      auto oneOf = required ? validateAtLeastOneGroupPass(*ctx, **suite, f.OneOfGroups) : required;
      if (!required || !oneOf) {
        verdict = base::Fail(required ? oneOf.error() : required.error());
      } else {
        verdict = Verdict{required->supported && oneOf->supported, required->tested && oneOf->tested};
      }
    }
    if (!verdict) {
      return fail(keys::kHasExecutionErrors,
                  fmt::format("Unable to check if {} feature is supported: {}", f.Feature, verdict.error().What()));
    }
    f.IsSupported = verdict->supported;
    f.IsTested = verdict->tested;
    if (f.IsRequired && !f.IsSupported) allRequiredSupported = false;
    applicable.push_back(std::move(f));
  }
  for (const auto& f : applicable) {
    bool supported = (f.IsRequired || IndependentFeatures) ? f.IsSupported : f.IsSupported && allRequiredSupported;
    (*reporter)->AddProductFeature(f.Feature, f.FeatureValue, supported, f.IsRequired, f.IsTested);
  }
  return result;
}

base::Result<workflow::StatePtr> AddProductFeaturesBuilder::FromJson(std::string_view json,
                                                                     const workflow::StateFactoryPtr&) const {
  return DecodeState<AddProductFeatures>(
      json, [](base::jsonio::Reader& r, const nlohmann::json& obj, AddProductFeatures& s) {
        r.Bool(obj, "IndependentFeatures", s.IndependentFeatures);
        r.Array(obj, "Features", [&](const nlohmann::json& element) {
          FeatureGroups f;
          r.Text(element, "Feature", f.Feature);
          r.Text(element, "featurevalue", f.FeatureValue);
          r.TextList(element, "Groups", f.Groups);
          r.TextList(element, "TestCases", f.TestCases);
          r.TextList(element, "OneOfGroups", f.OneOfGroups);
          if (std::vector<std::string> methods; r.TextList(element, "ExecutionMethods", methods)) {
            f.ExecutionMethods = std::move(methods);
          }
          r.Bool(element, "IsRequired", f.IsRequired);
          s.Features.push_back(std::move(f));
        });
      });
}

}  // namespace vytrig::state
