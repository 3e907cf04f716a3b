#include "vytrig/daemon/executor_options.h"

#include "vytrig/common/credentials/credentials.h"
#include "vytrig/vytContextExtensions/parameter_store_extension.h"

namespace vytrig::daemon {
namespace {

// This build has no client of the systems-management service: a test case
// that reads a parameter gets this error instead of a value.
class NoTavvClient : public vytContextExtensions::TavvAPI {
 public:
  base::Result<vytContextExtensions::GetParameterOutput> GetParameter(
      const vytContextExtensions::GetParameterInput& input) override {
    return base::Fail("cannot read the parameter " + input.Name.value_or("") +
                      ": this build of the runner has no client of the Tavv service");
  }
};

}  // namespace

executor::ExecutorOptions RunnerExecutorOptions() {
  executor::ExecutorOptions o;
  o.Credentials = [](const config::Config& conf) { return credentials::GetSuiteCredentialsFromKez(conf); };
  // The extension needs the cloud credentials of the configuration, as the
  // cloud client behind it will; without them the run cannot be prepared.
  o.ParameterExtension =
      [](const config::Config& conf) -> base::Result<std::shared_ptr<vytContext::ContextExtension>> {
    if (auto creds = credentials::GetKezCredentials(conf); !creds) return base::Fail(creds.error());
    return vytContextExtensions::NewParameterStoreExtension(std::make_shared<NoTavvClient>());
  };
  return o;
}

}  // namespace vytrig::daemon
