// A minimal HTTP/1.1 client for tests and benchmarks that talk to servers on
// the loopback interface: one keep-alive connection, requests in turn.
// Not thread-safe: one client per thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/httpserver/http_types.h"
#include "base/result/result.h"

namespace tests::support::loopbackhttp {

class Client {
 public:
  explicit Client(std::uint16_t port, std::string host = "127.0.0.1");
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Sends one request on the open connection (connecting first when
  // needed) and reads the whole answer.
  base::Result<base::httpserver::Response> Do(const std::string& method, const std::string& target,
                                              const std::string& body = "",
                                              const base::httpserver::Headers& headers = {},
                                              bool keepAlive = true);
  base::Result<base::httpserver::Response> Post(const std::string& target, const std::string& body) {
    return Do("POST", target, body);
  }
  void Close();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tests::support::loopbackhttp
