// Per-request cost of the pipeline itself and of a kept-alive loopback
// round trip. The in-memory case runs every list of the default set, the
// debug handlers (logging off), a signer stand-in and a decoder against a
// transport that answers at once, so it is the pipeline's own overhead; the
// loopback cases add libcurl and the scripted server.
#include <benchmark/benchmark.h>

#include "kez-sdk/kez/client/client.h"
#include "kez-sdk/kez/credentials/static_provider.h"
#include "kez-sdk/kez/defaults/defaults.h"
#include "kez-sdk/kez/transport/curl_client.h"
#include "tests/support/scriptedhttp/scripted_server.h"

namespace {

namespace sh = tests::support::scriptedhttp;

class Canned final : public kez::transport::HTTPClient {
 public:
  std::pair<kez::transport::ResponsePtr, kez::kezerr::Err> Do(kez::transport::HTTPRequest& req, bool) override {
    if (req.Body) kez::platform::ReadAll(*req.Body);
    auto r = kez::transport::EmptyResponse(200, "200 OK");
    r->Body = std::make_shared<kez::platform::BytesReader>("{\"ok\":true}");
    return {r, nullptr};
  }
};

struct Out : kez::request::Shape {
  std::string text;
};

std::shared_ptr<kez::client::Client> MakeClient(const std::string& endpoint, kez::transport::HTTPClientPtr http) {
  kez::Config cfg = kez::defaults::Config();
  cfg.WithCredentials(kez::credentials::NewStaticCredentials("AKID", "SECRET", "TOKEN"))
      .WithRegion("r")
      .WithHTTPClient(std::move(http));
  kez::client::metadata::ClientInfo info;
  info.ServiceName = "svc";
  info.Endpoint = endpoint;
  info.SigningRegion = "r";
  auto c = kez::client::New(cfg, info, kez::defaults::Handlers());
  c->Handlers.Sign.PushBackNamed({"v4.SignRequestHandler", [](kez::request::Request& r) {
                                    auto [v, err] = r.Config.Credentials->Get();
                                    r.HTTPRequest->Headers.Set("Authorization", "TEST Credential=" + v.AccessKeyID);
                                  }});
  c->Handlers.Unmarshal.PushBackNamed({"bench.Unmarshal", [](kez::request::Request& r) {
                                         static_cast<Out*>(r.Data.get())->text =
                                             kez::platform::ReadAll(*r.HTTPResponse->Body).first;
                                       }});
  return c;
}

void RunCalls(benchmark::State& state, const kez::client::Client& c) {
  auto op = std::make_shared<kez::request::Operation>();
  op->Name = "Op";
  op->HTTPPath = "/op";
  for (auto _ : state) {
    auto out = std::make_shared<Out>();
    auto r = c.NewRequest(op, nullptr, out);
    r->SetStringBody("{\"Name\":\"value\"}");
    if (auto err = r->Send()) state.SkipWithError(err->What().c_str());
    benchmark::DoNotOptimize(out->text);
  }
}

void BM_PipelineInMemory(benchmark::State& state) {
  auto c = MakeClient("https://svc.test", std::make_shared<Canned>());
  RunCalls(state, *c);
}
BENCHMARK(BM_PipelineInMemory);

void BM_PipelineLoopback(benchmark::State& state) {
  sh::ScriptedServer server;
  server.SetDefault(sh::Reply::Status(200, "{\"ok\":true}"));
  auto c = MakeClient(server.URL(), std::make_shared<kez::transport::CurlClient>());
  RunCalls(state, *c);
}
BENCHMARK(BM_PipelineLoopback)->UseRealTime();

void BM_KeepAliveRoundTrip(benchmark::State& state) {
  sh::ScriptedServer server;
  server.SetDefault(sh::Reply::Status(200, "{\"ok\":true}"));
  kez::transport::CurlClient client;
  kez::transport::HTTPRequest req;
  req.Method = "POST";
  req.Url = kez::transport::ParseURL(server.URL() + "/op").first;
  for (auto _ : state) {
    req.Body = std::make_shared<kez::platform::BytesReader>("{\"Name\":\"value\"}");
    req.ContentLength = 16;
    auto [resp, err] = client.Do(req, false);
    if (err) {
      state.SkipWithError(err->What().c_str());
      break;
    }
    benchmark::DoNotOptimize(kez::platform::ReadAll(*resp->Body).first);
  }
  state.counters["connections"] = server.Connections();
}
BENCHMARK(BM_KeepAliveRoundTrip)->UseRealTime();

}  // namespace
