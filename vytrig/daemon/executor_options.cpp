#include "vytrig/daemon/executor_options.h"

#include "KarrowindLibs/kezutils/client_manager.h"
#include "vytrig/buildConfigurations/build_configurations.h"
#include "vytrig/common/credentials/credentials.h"
#include "vytrig/vytContextExtensions/parameter_store_extension.h"
#include "vytrig/vytContextExtensions/sdk_tavv_client.h"

namespace vytrig::daemon {

executor::ExecutorOptions RunnerExecutorOptions() {
  executor::ExecutorOptions o;
  o.Credentials = [](const config::Config& conf) { return credentials::GetSuiteCredentialsFromKez(conf); };
  // Every run reads the parameters through a client of its own, made from
  // the configuration's credentials and region when the run is prepared.
  o.ParameterExtension =
      [](const config::Config& conf) -> base::Result<std::shared_ptr<vytContext::ContextExtension>> {
    kez::Config sdk;
    if (const auto& endpoint = buildconfigurations::Config().CloudEndpoint; !endpoint.empty()) {
      sdk.WithEndpoint(endpoint);
    }
    auto manager = credentials::GetKezClientManager(conf, sdk);
    if (!manager) return base::Fail(manager.error());
    return vytContextExtensions::NewParameterStoreExtension(
        vytContextExtensions::NewSdkTavvClient((*manager)->NewTavvClient()));
  };
  return o;
}

}  // namespace vytrig::daemon
