// The GUI's route table over the loopback HTTP server. Every request, the
// websocket's included, must name this server's own loopback address in
// its Host header and, when it carries one, in its Origin header: a page of
// another site, or a host name that merely resolves to 127.0.0.1, cannot
// drive the GUI through the user's browser. Routes are added before Listen
// and only read afterwards; handlers run on the server's threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "base/httpserver/server.h"

namespace karrowind::utils {

using base::httpserver::Handler;
using base::httpserver::Request;
using base::httpserver::Response;

class Router {
 public:
  explicit Router(base::httpserver::ServerOptions options = {});

  // Exactly this path, any method (handlers check their methods).
  void Handle(const std::string& path, Handler handler);
  void HandleWebSocket(const std::string& path, base::httpserver::WebSocketRoute route);
  // Every path no other route takes.
  void HandleRest(Handler handler);

  // Listens on 127.0.0.1:port (0: the system picks); answers the port.
  base::Result<std::uint16_t> Listen(std::uint16_t port);
  void Stop() { server_.Stop(); }

  // The refusal for a request that does not come from this server's own
  // page, or nothing.
  std::optional<Response> CheckSameOrigin(const Request& r) const;

 private:
  base::httpserver::Server server_;
  std::atomic<std::uint16_t> port_{0};
};

}  // namespace karrowind::utils
