// One channel of a connection (a command's session or a forwarded TCP
// connection) and what the server told about it. Its fields change only
// under the connection's lock, in the library's callbacks or in calls made
// under it. Internal to this package.
#pragma once

#include <libssh/callbacks.h>
#include <libssh/libssh.h>

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "vytrig/remote/remote_ssh/client.h"
#include "vytrig/remote/remote_ssh/core.h"

namespace vytrig::remote::remote_ssh::detail {

struct Channel {
  explicit Channel(std::shared_ptr<Core> c) : core(std::move(c)) {}
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // Makes the library's channel and hooks its events to the connection's
  // waiters. The lock must be held.
  base::Status Make(ssh_session session);
  // A read of one stream; 0 at its end. Waits for data.
  base::Result<std::size_t> Read(std::span<char> buf, bool isStderr);
  // Writes everything, within the far side's window. Waits for room.
  base::Status Write(std::string_view data);
  // Sends the end of input.
  base::Status SendEof();
  // Closes our side; reads and writes end. Closing again does nothing.
  base::Status Close();

  std::shared_ptr<Core> core;
  ssh_channel ch = nullptr;
  ssh_channel_callbacks_struct callbacks{};
  std::optional<int> exitStatus;
  std::string exitSignal;
  bool remoteClosed = false;
  bool localClosed = false;
  bool eofSent = false;
};

// The library's channel events only wake the connection's waiters.
void HookEvents(Channel& c);

// The number of a signal named without "SIG"; 0 when unknown.
int SignalNumber(const std::string& name);

std::shared_ptr<Session> NewRemoteSession(std::shared_ptr<Channel> channel);

}  // namespace vytrig::remote::remote_ssh::detail
