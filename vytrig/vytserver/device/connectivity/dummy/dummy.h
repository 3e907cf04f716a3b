// The "pc" and "no-op" connectivities: devices the runner does not reach
// itself (a simulator on a PC, a device reached some other way). Connecting
// always succeeds; the connection offers no shell, and its serial runner
// opens and closes nothing and reads nothing, at once. Stateless; safe from
// any thread.
#pragma once

#include <memory>

#include "vytrig/vytserver/device/connectable/connectable.h"

namespace vytrig::vytserver::device::connectivity::dummy {

// The one creator for both protocols.
std::shared_ptr<connectable::ConnectionCreator> NewConnectionCreator();

}  // namespace vytrig::vytserver::device::connectivity::dummy
