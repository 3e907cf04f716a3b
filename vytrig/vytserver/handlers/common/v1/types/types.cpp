#include "vytrig/vytserver/handlers/common/v1/types/types.h"

#include <stdexcept>

#include "vytrig/buildConfigurations/build_configurations.h"

namespace vytrig::vytserver::handlers::common::v1::types {

base::Result<testRunTracker::TestRunPtr> HandlerBase::LookUpRun(const std::string& uniqueId) const {
  auto tracker = serverConfig_->TestRunTracker();
  if (tracker) {
    if (auto run = tracker->GetTestRun(uniqueId)) return *run;
  }
  return base::Fail("the uniqueId " + uniqueId + " is not valid");
}

base::Result<runtypes::RunContext*> HandlerBase::ContextFor(const std::string& uniqueId,
                                                           testRunTracker::TestRunPtr& run) const {
  if (serverConfig_->IsDebugMode()) {
    auto* context = serverConfig_->DebugContext().get();
    if (!context) throw std::logic_error("debug mode without a debug context");
    return context;
  }
  auto found = LookUpRun(uniqueId);
  if (!found) return std::unexpected(found.error());
  run = *found;
  return &run->Context();
}

vytrig::common::httprest::HandlerOptions MakeServerHandlerBase(
    const config::ServerConfig& serverConfig,
    std::function<std::unique_ptr<vytrig::common::httprest::HttpSessionBase>()> blankSession,
    std::function<std::unique_ptr<vytrig::common::httprest::HttpRequestBase>()> blankRequest) {
  vytrig::common::httprest::HandlerOptions o;
  o.Logger = serverConfig.FileLogger();
  o.ExposeInternals = buildconfigurations::Config().BuildType == "dev";
  o.Secret = serverConfig.Secret();
  o.CORSEnabled = false;
  o.BlankSession = std::move(blankSession);
  o.BlankRequest = std::move(blankRequest);
  return o;
}

}  // namespace vytrig::vytserver::handlers::common::v1::types
