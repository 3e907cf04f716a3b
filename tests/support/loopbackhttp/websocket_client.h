// A blocking websocket client for tests that talk to websocket routes on
// the loopback interface. Dial either opens a session or reports the HTTP
// answer that refused it. Not thread-safe: one client per thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/httpserver/http_types.h"
#include "base/result/result.h"

namespace tests::support::loopbackhttp {

class WebSocketClient {
 public:
  ~WebSocketClient();
  WebSocketClient(const WebSocketClient&) = delete;
  WebSocketClient& operator=(const WebSocketClient&) = delete;

  struct Dialed {
    std::unique_ptr<WebSocketClient> client;  // set when the upgrade succeeded
    base::httpserver::Response refusal;       // the answer otherwise
  };
  // Connects to 127.0.0.1:port and asks for a websocket at target with
  // these extra headers (Host defaults to "127.0.0.1:<port>"; a Host given
  // here replaces it). Fails only when the connection itself fails.
  static base::Result<Dialed> Dial(std::uint16_t port, const std::string& target,
                                   const base::httpserver::Headers& headers = {});

  base::Status Send(const std::string& text);
  // The next text or binary message; fails when the session ends, with the
  // server's close code in CloseCode when it sent one.
  base::Result<std::string> Read();
  std::optional<std::uint16_t> CloseCode() const { return closeCode_; }
  // Sends a close frame with this code and waits for the server's answer.
  base::Status Close(std::uint16_t code = 1000);
  // Drops the connection without a closing handshake.
  void Drop();

 private:
  struct Impl;
  WebSocketClient();
  std::unique_ptr<Impl> impl_;
  std::optional<std::uint16_t> closeCode_;
};

}  // namespace tests::support::loopbackhttp
