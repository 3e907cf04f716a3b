// A stand-in for the compute instance's metadata service on 127.0.0.1 for
// SDK tests: the session-token PUT (a fresh token each time, its lifetime
// echoed or scripted, or a scripted failure status), answers by path, a
// switch that makes tokens mandatory, revocation of the tokens issued, and
// every request recorded. All methods may be called from any thread; Stop
// (also run by the destructor) joins the server's threads.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/httpserver/server.h"

namespace tests::support::metadataservice {

struct RecordedRequest {
  std::string Method;
  std::string Path;
  std::string Token;  // the session-token header, "" when absent
  std::string TTL;    // the lifetime header of a token request
};

class MetadataService {
 public:
  MetadataService();
  ~MetadataService() { Stop(); }
  MetadataService(const MetadataService&) = delete;
  MetadataService& operator=(const MetadataService&) = delete;

  std::string URL() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // The token PUT answers with this status; 200 issues a fresh token.
  void SetTokenStatus(int status);
  // The lifetime header of a token answer: the value given, or none at
  // all; by default the lifetime asked for is echoed.
  void SetTokenTTLHeader(std::optional<std::string> value);
  // Queries without a token get 401 (a token no longer valid always does).
  void RequireToken(bool on);
  // Every token issued so far stops being valid.
  void RevokeTokens();

  // The answer to a GET of the path; unknown paths get 404.
  void SetAnswer(const std::string& path, int status, std::string body);
  // The role list names `role` and its credentials document is `document`.
  void SetRole(const std::string& role, std::string document);

  std::vector<RecordedRequest> Requests() const;
  int TokenRequests() const;
  std::vector<std::string> IssuedTokens() const;

  void Stop();

 private:
  base::httpserver::Response Serve(const base::httpserver::Request& req);

  mutable std::mutex mu_;
  int tokenStatus_ = 200;          // guarded by mu_
  bool echoTTL_ = true;            // guarded by mu_
  std::optional<std::string> ttl_;  // guarded by mu_
  bool requireToken_ = false;       // guarded by mu_
  std::vector<std::string> issued_;  // guarded by mu_
  std::set<std::string> valid_;      // guarded by mu_
  std::map<std::string, std::pair<int, std::string>> answers_;  // guarded by mu_
  std::vector<RecordedRequest> requests_;                        // guarded by mu_

  base::httpserver::Server server_;
  uint16_t port_ = 0;
};

}  // namespace tests::support::metadataservice
