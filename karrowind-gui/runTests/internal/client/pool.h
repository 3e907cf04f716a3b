// The browsers watching runs: each open websocket is a Client, and one Pool
// thread writes every message to every registered client in turn, so all
// browsers see one order. Register, Unregister and the Send calls hand
// their work to the pool's thread and wait until it has taken it (there is
// no queue between). Any thread may call them; Stop ends the thread.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "base/httpserver/websocket.h"

namespace karrowind::runtests::client {

// One websocket message: {"type": ..., "body": ...}.
std::string Message(const std::string& type, const std::string& body);

class Client {
 public:
  explicit Client(std::shared_ptr<base::httpserver::WebSocket> conn) : conn_(std::move(conn)) {}
  void SendError(const std::string& text) { Send("error", text); }
  void SendLog(const std::string& text) { Send("log", text); }
  void SendStatus(const std::string& text) { Send("status", text); }
  // Reads and drops what the browser sends until the connection ends;
  // answers why it ended.
  base::Error Start();
  base::httpserver::WebSocket& Conn() { return *conn_; }

 private:
  // A failed write is logged; the client stays until its reading ends.
  void Send(const char* type, const std::string& body);
  std::shared_ptr<base::httpserver::WebSocket> conn_;
};

class Pool {
 public:
  Pool();
  ~Pool();  // Stop()
  void Register(std::shared_ptr<Client> c);
  void UnRegister(std::shared_ptr<Client> c);
  void SendError(const std::string& text);
  void SendLog(const std::string& text);
  void SendStatus(const std::string& text);
  size_t Size();
  // Ends the pool's thread; later calls do nothing.
  void Stop();

 private:
  using Work = std::function<void(std::set<std::shared_ptr<Client>>&)>;
  // Hands work to the pool's thread and waits until it is taken; false
  // once the pool has stopped.
  bool HandOver(Work work);
  void Run();

  std::mutex mu_;  // guards slot_, taken_, quit_ and size_
  std::condition_variable cv_;
  std::optional<Work> slot_;
  unsigned long handed_ = 0, taken_ = 0;
  bool quit_ = false;
  size_t size_ = 0;
  std::set<std::shared_ptr<Client>> clients_;  // the pool's thread only
  std::thread thread_;
};

}  // namespace karrowind::runtests::client
