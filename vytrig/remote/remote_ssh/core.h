// The SSH library's connection behind a Client: one libssh session, used
// by many threads. Every library call for it runs under one lock; a thread
// that must wait for the connection (data, a window, the end of a command)
// waits without the lock, either polling the socket itself or, while
// another thread does, on a condition variable that every event on the
// connection signals. Internal to this package.
#pragma once

#include <libssh/libssh.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "base/result/result.h"
#include "vytrig/remote/remote_ssh/client.h"

namespace vytrig::remote::remote_ssh::detail {

class Core {
 public:
  // Takes a session that has connected and logged in, and the stream it
  // runs over (none for a direct TCP connection).
  Core(ssh_session session, std::unique_ptr<Stream> transport);
  ~Core();
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  // Runs `fn` with the session under the lock; refused once the connection
  // is closed, unless `evenIfClosed` (to release what was made on it).
  base::Status Run(const std::function<base::Status(ssh_session)>& fn, bool evenIfClosed = false);

  // Runs `step` under the lock until it answers true or fails, waiting for
  // the connection between tries.
  base::Status Await(const std::function<base::Result<bool>(ssh_session)>& step);

  // Tells every waiter that something happened. The lock must be held:
  // the library's callbacks call it from inside calls made under the lock.
  void Bump();

  // Extra pollers of the socket (forwarding pumps) register a wake-up
  // descriptor that Bump writes to. The lock must be held.
  void AddWaker(int fd);
  void RemoveWaker(int fd);
  // Handles what the socket has without waiting. The lock must be held.
  base::Status ProcessPending();
  // Why the connection is unusable, or nothing. The lock must be held.
  std::optional<base::Error> Unusable() const;

  std::mutex& Mutex() { return mu_; }
  ssh_session Session() { return session_; }

  // Ends the connection and the connections it runs over.
  base::Status Close();

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  ssh_session session_;
  ssh_event event_;
  std::unique_ptr<Stream> transport_;  // released on Close
  std::uint64_t generation_ = 0;       // counts Bump calls
  bool polling_ = false;               // a waiter polls the socket
  bool closed_ = false;
  std::optional<base::Error> broken_;  // the connection failed
  int wake_ = -1;                      // the polling waiter's wake-up eventfd
  std::vector<int> wakers_;
};

// The library's last error for the session, as a message.
base::Error LibraryError(ssh_session session, const std::string& fallback);

}  // namespace vytrig::remote::remote_ssh::detail
