// A scripted HTTP/1.1 server on 127.0.0.1 for SDK tests. Each request is
// recorded and answered by the next scripted Reply (or the default one):
// a status with headers and body, a delay, a connection reset, a close
// without answer, or raw bytes. Connections are kept alive. Listening can be
// stopped and resumed so clients meet refused connections. All methods may
// be called from any thread; the server's one thread is joined by Stop.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tests::support::scriptedhttp {

struct RecordedRequest {
  std::string Method;
  std::string Target;  // path and query as sent
  std::string Version;
  std::vector<std::pair<std::string, std::string>> Headers;  // wire order
  std::string Head;  // request line and headers as received
  std::string Body;  // decoded when sent chunked
  int Connection = 0;  // 1 for the first accepted connection, ...

  // First value of the header (name compared without case), "" when absent.
  std::string Header(const std::string& name) const;
  bool HasHeader(const std::string& name) const;
};

struct Reply {
  enum class Kind { Respond, Reset, Close, Raw };
  Kind kind = Kind::Respond;
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string raw;  // Kind::Raw: written as is, then the connection closes
  std::chrono::milliseconds delay{0};
  bool close_after = false;
  // For "Expect: 100-continue": answer at once instead of sending 100.
  bool refuse_continue = false;

  static Reply Status(int code, std::string body = "") {
    Reply r;
    r.status = code;
    r.body = std::move(body);
    return r;
  }
  static Reply ResetConnection() {
    Reply r;
    r.kind = Kind::Reset;
    return r;
  }
  static Reply CloseConnection() {
    Reply r;
    r.kind = Kind::Close;
    return r;
  }
  static Reply RawBytes(std::string bytes) {
    Reply r;
    r.kind = Kind::Raw;
    r.raw = std::move(bytes);
    return r;
  }
  Reply& Header(std::string k, std::string v) {
    headers.emplace_back(std::move(k), std::move(v));
    return *this;
  }
  Reply& Delay(std::chrono::milliseconds d) {
    delay = d;
    return *this;
  }
};

class ScriptedServer {
 public:
  ScriptedServer();
  ~ScriptedServer();
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  // Appends replies to the script; the default answers once it runs out.
  void Script(std::vector<Reply> replies);
  void SetDefault(Reply reply);
  // Answers the requests it gives a reply for, ahead of the script (for
  // stand-ins that answer by path). Runs on the server's thread.
  void SetResponder(std::function<std::optional<Reply>(const RecordedRequest&)> responder);

  std::vector<RecordedRequest> Requests() const;
  int Connections() const;
  // Waits until at least n requests have been recorded or the limit has
  // passed; answers whether they were.
  bool WaitForRequests(size_t n, std::chrono::milliseconds limit) const;

  // Closes the listening socket (connections are then refused) and opens
  // it again on the same port.
  void StopListening();
  void Listen();

  uint16_t Port() const { return port_; }
  std::string URL() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // Stops serving, closes every connection and joins the thread.
  void Stop();

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
  uint16_t port_ = 0;
  std::thread thread_;
};

}  // namespace tests::support::scriptedhttp
