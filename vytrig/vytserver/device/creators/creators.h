// The table of connection creators by protocol name that the run commands
// hand to the connectable store, and the store made over it.
// Stateless; safe from any thread.
#pragma once

#include <memory>
#include <vector>

#include "base/result/result.h"
#include "vytrig/vytserver/device/connectable/connectable.h"

namespace vytrig::vytserver::device::creators {

// "ssh", "docker", "uart", "pc" and "no-op" ("pc" and "no-op" share the
// dummy creator).
connectable::ConnectionCreators ConnectionCreators();

// NewStore over ConnectionCreators(); its result unchanged.
base::Result<std::shared_ptr<connectable::Store>> NewConnectableStore(
    const std::vector<vytrig::device::types::Device>& devices,
    const std::vector<vytrig::device::types::GlobalResourceDevice>& resources, logger::LoggerPtr logger);

}  // namespace vytrig::vytserver::device::creators
