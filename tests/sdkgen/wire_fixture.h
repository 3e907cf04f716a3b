// The fixture of the generated clients' wire tests: a client configuration
// pointed at a scripted loopback server, with zero bytes as the random
// source of idempotency tokens, test keys for the client's signer, no
// retries and a recording sleeper.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kez-sdk/kez/client/client.h"
#include "kez-sdk/kez/corehandlers/handlers.h"
#include "kez-sdk/kez/credentials/static_provider.h"
#include "kez-sdk/kez/defaults/defaults.h"
#include "kez-sdk/kez/transport/curl_client.h"
#include "kez-sdk/private/protocol/idempotency.h"
#include "tests/support/scriptedhttp/scripted_server.h"

namespace sdkgentest {

namespace srv = tests::support::scriptedhttp;

// A new record of type T, filled by `fill` (setters chain in it).
template <typename T>
std::shared_ptr<T> Make(std::function<void(T&)> fill) {
  auto r = std::make_shared<T>();
  fill(*r);
  return r;
}

// Idempotency tokens from zero bytes: 00000000-0000-4000-8000-000000000000.
class ZeroTokens : public ::testing::Test {
 protected:
  void SetUp() override {
    prevRand_ = kez::protocol::SetRandReader([](std::span<uint8_t> b) -> base::Result<size_t> {
      std::fill(b.begin(), b.end(), 0);
      return b.size();
    });
  }
  void TearDown() override { kez::protocol::SetRandReader(prevRand_); }

 private:
  kez::protocol::RandReader prevRand_;
};

// A configuration provider that answers one client configuration and
// remembers the endpoint id it was asked for.
struct FixedConfigProvider : kez::client::ConfigProvider {
  kez::client::Config cfg;
  std::string asked;
  kez::client::Config ClientConfig(const std::string& id, const std::vector<kez::Config>&) override {
    asked = id;
    return cfg;
  }
};

class Wire : public ZeroTokens {
 protected:
  void TearDown() override {
    ZeroTokens::TearDown();
    server.Stop();
  }

  kez::client::Config Cfg(std::function<void(kez::Config&)> tweak = {}) {
    auto cfg = std::make_shared<kez::Config>(kez::defaults::Config());
    cfg->WithCredentials(kez::credentials::NewStaticCredentials("AKID", "SECRET", ""))
        .WithRegion("r1")
        .WithHTTPClient(std::make_shared<kez::transport::CurlClient>())
        .WithMaxRetries(0)
        .WithSleepDelay([this](std::chrono::nanoseconds d) { sleeps.push_back(d); });
    if (tweak) tweak(*cfg);
    kez::client::Config c;
    c.Config = cfg;
    c.Handlers = kez::defaults::Handlers();
    // As a session does unless parameter validation is switched off.
    c.Handlers.Validate.PushBackNamed(kez::corehandlers::ValidateParametersHandler());
    c.Endpoint = server.URL();
    c.SigningRegion = "r1";
    return c;
  }

  srv::ScriptedServer server;
  std::vector<std::chrono::nanoseconds> sleeps;
};

}  // namespace sdkgentest
