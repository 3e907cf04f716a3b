// Websocket connections of the in-house HTTP server. A websocket route
// first lets its Admit function refuse an upgrade request with an ordinary
// answer; otherwise the handshake is made and Open runs with the session,
// on a handler thread of its own, for as long as it likes. The session is
// owned by whoever holds it; dropping the last hold closes the connection.
// Thread-safety: one Read at a time and one SendText at a time (a second
// caller waits its turn); Read, SendText and Close may run concurrently
// from any threads but the server's own I/O completions.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/httpserver/http_types.h"
#include "base/result/result.h"

namespace base::httpserver {

namespace detail {
class WebSocketConnection;
}

struct WebSocketOptions {
  // Longest message accepted from the peer; a longer one ends the session.
  std::size_t MaxMessageBytes = 64 * 1024;
  // A message the peer does not take within this time ends the session, so
  // a stalled peer cannot hold a sender for good.
  std::chrono::milliseconds WriteTimeout = std::chrono::seconds(10);
  // A silent peer is pinged at half this time and dropped after it.
  std::chrono::milliseconds IdleTimeout = std::chrono::seconds(60);
  // Bounds the opening and the closing handshake.
  std::chrono::milliseconds HandshakeTimeout = std::chrono::seconds(10);
};

class WebSocket {
 public:
  explicit WebSocket(std::shared_ptr<detail::WebSocketConnection> connection);
  ~WebSocket();  // Close()
  WebSocket(const WebSocket&) = delete;
  WebSocket& operator=(const WebSocket&) = delete;

  // Writes one text message; returns once it is written or has failed.
  base::Status SendText(const std::string& text);
  // Waits for the peer's next message, text or binary. Fails when the
  // session ends: closed by the peer (PeerCloseCode then tells its code),
  // by Close, by the server's Stop, or through a network failure.
  base::Result<std::string> Read();
  // Starts the closing handshake (code 1000) without waiting for it; later
  // calls do nothing.
  void Close();
  // The code of the peer's close frame, once Read has failed through it.
  std::optional<std::uint16_t> PeerCloseCode() const;

 private:
  std::shared_ptr<detail::WebSocketConnection> connection_;
};

struct WebSocketRoute {
  // Sees the upgrade request first; an answer refuses the upgrade with it.
  std::function<std::optional<Response>(const Request&)> Admit;
  // Runs once the handshake is done, with the request that asked for it.
  std::function<void(const Request&, std::shared_ptr<WebSocket>)> Open;
  WebSocketOptions Options;
};

}  // namespace base::httpserver
