// A small HTTP/1.1 server for loopback use: the runner's callback API, the
// GUI and test stand-ins of remote services. It listens on 127.0.0.1 only.
// Connections are read and written asynchronously, so an idle or slow
// connection costs one descriptor and no thread. A complete request's
// handler runs on the thread that read it (normally the only one, so a
// request never passes between threads); since handlers may block for a
// long time, another thread joins in when every thread has been inside a
// handler for a few milliseconds (up to the connection bound). Requests of
// one connection are answered in turn. Connections are bounded: at the bound, or when descriptors run out,
// the connection that has waited longest for its next request is closed to
// make room. Handlers come from an exact route table (method + path), with
// an optional catch-all handler and an observer that sees every exchange;
// websocket routes (websocket.h) take upgrade requests for their path.
// Thread-safety: routes, the fallback and the observer are set before the
// first Listen and only read afterwards; Listen, CloseListener and Stop may
// be called from any one controlling thread; handlers run concurrently.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "base/httpserver/http_types.h"
#include "base/httpserver/websocket.h"
#include "base/result/result.h"

namespace base::httpserver {

// Matches any request method in Handle.
inline constexpr const char* kAnyMethod = "*";

struct ServerOptions {
  // Bounds on what one request may occupy in memory.
  std::size_t MaxHeaderBytes = 64 * 1024;
  std::size_t MaxBodyBytes = 64 * 1024 * 1024;
  // Open connections at most; more make the longest-waiting idle one go.
  std::size_t MaxConnections = 512;
  // How long a connection may wait for (the header of) its next request.
  std::chrono::milliseconds IdleTimeout = std::chrono::seconds(120);
  // How long reading a request's body may take once its header is in.
  std::chrono::milliseconds BodyTimeout = std::chrono::seconds(120);
  // Sees every request with the answer it got, on the handler's thread.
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
  // Takes websocket upgrade requests for exactly this path (the target
  // without its query); other requests for it get 400. A later
  // registration replaces.
  void HandleWebSocket(const std::string& path, WebSocketRoute route);

  // Opens a listener on 127.0.0.1:<port> (0: the system picks) and starts
  // accepting; answers the bound port. Fails when already listening or when
  // the address cannot be bound.
  base::Result<std::uint16_t> Listen(std::uint16_t port);
  // Stops accepting and closes the listener; open connections are served
  // on until their peers close them. Succeeds when not listening.
  base::Status CloseListener();
  // Closes the listener and every connection and joins every thread,
  // waiting for handlers that still run.
  void Stop();

  bool IsListening() const;
  // The bound port while listening, else 0.
  std::uint16_t Port() const;
  // Connections currently open.
  std::size_t OpenConnections() const;

  // The I/O side, shared with connections that may end after a call has
  // returned; opaque outside the implementation.
  struct State;

 private:
  friend class Session;
  Response Dispatch(const Request& request);
  const WebSocketRoute* FindWebSocketRoute(const std::string& path) const;

  ServerOptions options_;
  std::map<std::pair<std::string, std::string>, Handler> routes_;
  Handler fallback_;
  std::map<std::string, WebSocketRoute> webSocketRoutes_;
  std::shared_ptr<State> state_;
};

}  // namespace base::httpserver
