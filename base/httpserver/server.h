// A small HTTP/1.1 server for loopback use: the runner's callback API, the
// GUI and test stand-ins of remote services. It listens on 127.0.0.1 only,
// serves each connection on a thread of its own (requests of a connection in
// turn, keep-alive honoured) and answers from an exact route table
// (method + path), with an optional catch-all handler and an observer that
// sees every exchange (for recording stand-ins).
// Thread-safety: routes, the fallback and the observer are set before the
// first Listen and only read afterwards; Listen, CloseListener and Stop may
// be called from any one controlling thread; handlers run concurrently.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "base/httpserver/http_types.h"
#include "base/result/result.h"

namespace base::httpserver {

// Matches any request method in Handle.
inline constexpr const char* kAnyMethod = "*";

struct ServerOptions {
  // Bounds on what one request may occupy in memory.
  std::size_t MaxHeaderBytes = 64 * 1024;
  std::size_t MaxBodyBytes = 64 * 1024 * 1024;
  // Sees every request with the answer it got, on the connection's thread.
  std::function<void(const Request&, const Response&)> Observer;
  // Told why a listener stopped accepting on its own (not through
  // CloseListener or Stop).
  std::function<void(const std::string&)> OnListenerError;
  // Told when an answer could not be written to its peer.
  std::function<void(const Request&, const std::string&)> OnWriteError;
};

class Server {
 public:
  explicit Server(ServerOptions options = {});
  ~Server();  // Stop()
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Registers the handler for exactly this method (or kAnyMethod) and path
  // (the target without its query). A later registration replaces.
  void Handle(const std::string& method, const std::string& path, Handler handler);
  // Answers requests no route matches; without one they get 404 text.
  void SetFallback(Handler handler);

  // Opens a listener on 127.0.0.1:<port> (0: the system picks) and starts
  // accepting; answers the bound port. Fails when already listening or when
  // the address cannot be bound.
  base::Result<std::uint16_t> Listen(std::uint16_t port);
  // Stops accepting and closes the listener; open connections are served
  // on until their peers close them. Succeeds when not listening.
  base::Status CloseListener();
  // Closes the listener and every connection and joins every thread.
  void Stop();

  bool IsListening() const;
  // The bound port while listening, else 0.
  std::uint16_t Port() const;
  // Connections currently open (served by a live thread).
  std::size_t OpenConnections() const;

 private:
  struct Connection {
    std::thread thread;
    int fd = -1;  // -1 once the connection's thread has closed its socket
    bool done = false;
  };
  struct Listener;

  void AcceptLoop(Listener* listener);
  void ServeConnection(int fd, Connection* conn);
  Response Dispatch(const Request& request);
  void ReapFinished();  // joins connection threads that have ended; holds mu_

  ServerOptions options_;
  std::map<std::pair<std::string, std::string>, Handler> routes_;
  Handler fallback_;

  mutable std::mutex mu_;  // guards listener_, connections_, port_
  std::unique_ptr<Listener> listener_;
  std::list<Connection> connections_;
  std::uint16_t port_ = 0;
};

}  // namespace base::httpserver
