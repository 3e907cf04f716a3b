// For the callback server's tests: one operation called over a loopback
// client with the configuration's secret and a unique id, and its answer
// as status and JSON body. Not thread-safe: one client per thread.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/loopbackhttp/client.h"
#include "vytrig/vytserver/config/server_config.h"

namespace vytrig::vytserver::testing {

struct Answer {
  int status = 0;
  nlohmann::json body;  // discarded when the body is not JSON
};

inline Answer CallOperation(tests::support::loopbackhttp::Client& client, const config::ServerConfig& config,
                            const std::string& op, nlohmann::json body, const std::string& uniqueId) {
  body["secret"] = config.Secret();
  body["uniqueId"] = uniqueId;
  auto r = client.Post("/" + op + "/v1", body.dump());
  EXPECT_TRUE(r.has_value()) << r.error().What();
  if (!r) return {};
  return {r->status, nlohmann::json::parse(r->body, nullptr, false)};
}

}  // namespace vytrig::vytserver::testing
