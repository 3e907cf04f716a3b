// A service client over the default handler set, pointed at a scripted
// loopback server, with a recording sleeper, a seeded jitter source, a
// capturing logger, a stand-in in the signer's slot, and a minimal JSON
// error decoder in the protocol's slot.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kez-sdk/internal/sdkrand/sdkrand.h"
#include "kez-sdk/kez/client/client.h"
#include "kez-sdk/kez/client/logger.h"
#include "kez-sdk/kez/credentials/static_provider.h"
#include "kez-sdk/kez/defaults/defaults.h"
#include "kez-sdk/kez/request/request.h"
#include "kez-sdk/kez/transport/curl_client.h"
#include "tests/support/scriptedhttp/scripted_server.h"

namespace sdktest {

using namespace std::chrono_literals;
namespace sh = tests::support::scriptedhttp;

// Records every wait instead of waiting; may run a hook on each.
struct FakeSleeper {
  std::mutex mu;
  std::vector<std::chrono::nanoseconds> delays;
  std::function<void(int)> on_sleep;
  std::function<void(std::chrono::nanoseconds)> Fn() {
    return [this](std::chrono::nanoseconds d) {
      int n;
      {
        std::lock_guard<std::mutex> g(mu);
        delays.push_back(d);
        n = static_cast<int>(delays.size());
      }
      if (on_sleep) on_sleep(n);
    };
  }
};

struct CapturedLog {
  std::mutex mu;
  std::vector<std::string> lines;
  kez::LoggerPtr Logger() {
    return std::make_shared<kez::LoggerFunc>([this](const std::string& l) {
      std::lock_guard<std::mutex> g(mu);
      lines.push_back(l);
    });
  }
};

struct Body : kez::request::Shape {
  std::string text;
};

class PipelineTest : public ::testing::Test {
 protected:
  void SetUp() override { kez::internal::sdkrand::SeededRand().Seed(42); }

  // The client under test; options may change the configuration first.
  std::shared_ptr<kez::client::Client> MakeClient(std::function<void(kez::Config&)> tweak = {}) {
    kez::Config cfg = kez::defaults::Config();
    cfg.WithCredentials(creds)
        .WithRegion("test-region-1")
        .WithHTTPClient(http)
        .WithSleepDelay(sleeper.Fn())
        .WithLogger(log.Logger());
    if (tweak) tweak(cfg);
    kez::client::metadata::ClientInfo info;
    info.ServiceName = "svc";
    info.Endpoint = server.URL();
    info.SigningRegion = "test-region-1";
    auto c = kez::client::New(cfg, info, kez::defaults::Handlers());
    c->Handlers.Sign.PushBackNamed({"v4.SignRequestHandler", [](kez::request::Request& r) {
                                      auto [v, err] = r.Config.Credentials->GetWithContext(r.Context());
                                      if (err) {
                                        r.Error = err;
                                        return;
                                      }
                                      r.HTTPRequest->Headers.Set("Authorization", "TEST Credential=" + v.AccessKeyID);
                                      if (!v.SessionToken.empty()) {
                                        r.HTTPRequest->Headers.Set("X-Vup-Security-Token", v.SessionToken);
                                      }
                                      r.LastSignedAt = kez::platform::Now();
                                    }});
    c->Handlers.Unmarshal.PushBackNamed({"test.Unmarshal", [](kez::request::Request& r) {
                                           auto [text, err] = kez::platform::ReadAll(*r.HTTPResponse->Body);
                                           if (err) {
                                             r.Error = kez::kezerr::New("SerializationError", "failed reading", err);
                                             return;
                                           }
                                           if (auto* b = dynamic_cast<Body*>(r.Data.get())) b->text = text;
                                         }});
    // Errors arrive as {"__type": code, "message": text}.
    c->Handlers.UnmarshalError.PushBackNamed(
        {"test.UnmarshalError", [](kez::request::Request& r) {
           auto [text, err] = kez::platform::ReadAll(*r.HTTPResponse->Body);
           auto j = nlohmann::json::parse(text, nullptr, false);
           if (j.is_object() && j.contains("__type")) {
             r.Error = kez::kezerr::NewRequestFailure(
                 kez::kezerr::New(j["__type"].get<std::string>(), j.value("message", ""), nullptr),
                 r.HTTPResponse->StatusCode, r.HTTPResponse->Headers.Get("X-Request-Id"));
           }
         }});
    return c;
  }

  std::unique_ptr<kez::request::Request> NewRequest(const kez::client::Client& c, std::string method = "POST",
                                                    std::string path = "/op", std::shared_ptr<Body> out = nullptr) {
    auto op = std::make_shared<kez::request::Operation>();
    op->Name = "Op";
    op->HTTPMethod = std::move(method);
    op->HTTPPath = std::move(path);
    return c.NewRequest(op, nullptr, out ? out : std::make_shared<Body>());
  }

  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> g(log.mu);
    return log.lines;
  }

  sh::ScriptedServer server;
  FakeSleeper sleeper;
  CapturedLog log;
  kez::credentials::CredentialsPtr creds = kez::credentials::NewStaticCredentials("AKID", "SECRET", "TOKEN");
  kez::transport::HTTPClientPtr http = std::make_shared<kez::transport::CurlClient>();
};

}  // namespace sdktest
