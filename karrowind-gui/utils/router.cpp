#include "karrowind-gui/utils/router.h"

#include "base/strings/strings.h"
#include "karrowind-gui/backend/envelope.h"

namespace karrowind::utils {

namespace {

bool IsOwnAuthority(std::string_view authority, std::uint16_t port) {
  std::string want = ":" + std::to_string(port);
  return base::strings::EqualFold(authority, "localhost" + want) || authority == "127.0.0.1" + want;
}

}  // namespace

Router::Router(base::httpserver::ServerOptions options) : server_(std::move(options)) {}

std::optional<Response> Router::CheckSameOrigin(const Request& r) const {
  const std::uint16_t port = port_.load();
  if (!IsOwnAuthority(r.Header("Host"), port)) {
    return backend::RespondWithError("refused: the request is not addressed to this server's loopback address", 403);
  }
  std::string_view origin = r.Header("Origin");
  if (!origin.empty()) {
    constexpr std::string_view scheme = "http://";
    if (!base::strings::AsciiLower(origin).starts_with(scheme) || !IsOwnAuthority(origin.substr(scheme.size()), port)) {
      return backend::RespondWithError("refused: the request comes from a page of another origin", 403);
    }
  }
  return std::nullopt;
}

void Router::Handle(const std::string& path, Handler handler) {
  server_.Handle(base::httpserver::kAnyMethod, path, [this, handler = std::move(handler)](const Request& r) {
    if (auto refused = CheckSameOrigin(r)) return *refused;
    return handler(r);
  });
}

void Router::HandleWebSocket(const std::string& path, base::httpserver::WebSocketRoute route) {
  auto admit = std::move(route.Admit);
  route.Admit = [this, admit = std::move(admit)](const Request& r) -> std::optional<Response> {
    if (auto refused = CheckSameOrigin(r)) return refused;
    return admit ? admit(r) : std::nullopt;
  };
  server_.HandleWebSocket(path, std::move(route));
}

void Router::HandleRest(Handler handler) {
  server_.SetFallback([this, handler = std::move(handler)](const Request& r) {
    if (auto refused = CheckSameOrigin(r)) return *refused;
    return handler(r);
  });
}

base::Result<std::uint16_t> Router::Listen(std::uint16_t port) {
  // Known before the first request can arrive: the check needs the port
  // and a port of 0 is only learnt from the listener.
  port_ = port;
  auto bound = server_.Listen(port);
  if (bound) port_ = *bound;
  return bound;
}

}  // namespace karrowind::utils
