// The "ssh" connectivity: a Linux or Windows device, or a resource device,
// reached over SSH through optional jump hosts. A connection owns one
// remote executor (and so one SSH connection, with an SFTP client for a
// Windows device); every command and every file copied to a device that is
// not Windows runs in a session of its own on it, so requests from many
// threads may use one connection at once. After Disconnect they fail.
#pragma once

#include <memory>

#include "vytrig/vytserver/device/connectable/connectable.h"
#include "vytrig/vytserver/device/connectivity/ssh/utils/utils.h"

namespace vytrig::vytserver::device::connectivity::ssh {

// The creator for protocol "ssh".
std::shared_ptr<connectable::ConnectionCreator> NewConnectionCreator(
    std::shared_ptr<utils::SSHExecutorWrapper> wrapper = utils::NewSSHExecutorWrapper());

}  // namespace vytrig::vytserver::device::connectivity::ssh
