#include "kez-sdk/kez/session/monitoring.h"

namespace kez::session {

base::Result<std::shared_ptr<csm::Reporter>> EnableMonitoring(const SessionSources& sources, const LogLine& log) {
  if (sources.CSMLoadError) {
    if (log) log("ERROR: failed to load CSM configuration, " + sources.CSMLoadError->What());
    return nullptr;
  }
  if (!sources.CSM.Enabled) return nullptr;
  if (log) log("Enabling CSM");
  return csm::Reporter::Start(sources.CSM.ClientID, csm::AddressWithDefaults(sources.CSM.Host, sources.CSM.Port));
}

}  // namespace kez::session
