// Cost of signing one metrics upload through the bridge (a new signer, so a
// fresh key derivation, per request) and with one long-lived signer.
#include <benchmark/benchmark.h>

#include "kez-sdk-v2/signer/v4/metrics_signer.h"

namespace kezv2::signer::v4 {
namespace {

class StaticProvider : public CredentialsProvider {
 public:
  base::Result<Credentials> Retrieve() override {
    return Credentials{"AKIDEXAMPLE", "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY", "", "", false, {}};
  }
};

HttpRequest Upload(size_t body_size) {
  HttpRequest r;
  r.method = "POST";
  r.url = {"https", "", "metrics.vyt.example", "/prod/metrics", ""};
  r.header = {{"Content-Type", {"application/json"}}};
  r.content_length = static_cast<int64_t>(body_size);
  return r;
}

void BM_V4SignerUpload(benchmark::State& state) {
  const std::string body(1024, 'x');
  V4Signer signer(std::make_shared<StaticProvider>());
  const HttpRequest proto = Upload(body.size());
  const TimePoint t{std::chrono::seconds(1706745599)};
  for (auto _ : state) {
    HttpRequest req = proto;
    benchmark::DoNotOptimize(signer.Sign(req, body, "execute-api", "us-west-2", t));
  }
}
BENCHMARK(BM_V4SignerUpload);

void BM_LongLivedSignerUpload(benchmark::State& state) {
  const std::string body(1024, 'x');
  Signer signer = NewSigner();
  const Credentials c = *StaticProvider().Retrieve();
  const HttpRequest proto = Upload(body.size());
  const TimePoint t{std::chrono::seconds(1706745599)};
  const std::string hash = "0000000000000000000000000000000000000000000000000000000000000000";
  for (auto _ : state) {
    HttpRequest req = proto;
    benchmark::DoNotOptimize(signer.SignHTTP(c, req, hash, "execute-api", "us-west-2", t));
  }
}
BENCHMARK(BM_LongLivedSignerUpload);

}  // namespace
}  // namespace kezv2::signer::v4
