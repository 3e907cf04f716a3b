// Apart from the credentials so that their users do not link the service
// clients the manager makes.
#include "KarrowindLibs/kezutils/client_manager.h"
#include "vytrig/common/credentials/credentials.h"

namespace vytrig::credentials {

base::Result<std::shared_ptr<kezutils::KezClientManager>> GetKezClientManager(const config::Config& conf,
                                                                            kez::Config base) {
  auto creds = GetKezCredentials(conf);
  if (!creds) return base::Fail(creds.error());
  base.WithCredentials(*creds).WithRegion(conf.KezRegion);
  return kezutils::NewKezClientManagerUsingConfig(base);
}

}  // namespace vytrig::credentials
