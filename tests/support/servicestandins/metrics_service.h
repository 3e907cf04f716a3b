// A loopback stand-in of the maker's metrics service for tests: it takes
// uploads and reachability probes at "/prod/metrics", records them and
// answers 200 unless the test scripts other answers or faults through
// Server(). Every method may be called from any thread; the server's thread
// is joined when the stand-in goes away.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/scriptedhttp/scripted_server.h"

namespace tests::support::servicestandins {

class MetricsService {
 public:
  MetricsService();

  // "http://127.0.0.1:<port>/prod/metrics".
  std::string Url() const { return server_.URL() + "/prod/metrics"; }
  scriptedhttp::ScriptedServer& Server() { return server_; }

  // Upload requests in arrival order (probes, whose body is "test request",
  // left out).
  std::vector<scriptedhttp::RecordedRequest> Uploads() const;
  // Their bodies as JSON documents.
  std::vector<nlohmann::json> Documents() const;
  // Every metric of every upload, in order.
  std::vector<nlohmann::json> Metrics() const;
  // The metrics named `name`.
  std::vector<nlohmann::json> Named(const std::string& name) const;

 private:
  scriptedhttp::ScriptedServer server_;
};

}  // namespace tests::support::servicestandins
