// The cloud client manager: one SDK session from which callers take new
// service clients, one per call, all sharing the session's configuration,
// credentials and handlers. The manager never changes after construction;
// share it and call it from any thread.
#pragma once

#include <memory>

#include "base/result/result.h"
#include "kez-sdk/kez/config.h"
#include "kez-sdk/service/tavv/tavviface/tavviface.h"

namespace kezutils {

class KezClientManager {
 public:
  virtual ~KezClientManager() = default;
  // A new systems-management client; a configuration fault (no region, no
  // credentials) shows as the error of its first request.
  virtual std::shared_ptr<tavviface::TavvAPI> NewTavvClient() const = 0;
};

// A manager over one session made from exactly `cfg`; the session's error
// when it cannot be made. Nothing is sent here.
base::Result<std::shared_ptr<KezClientManager>> NewKezClientManagerUsingConfig(const kez::Config& cfg);

}  // namespace kezutils
