// Cost of signing one typical request (8 headers, 1 KB body) beside the bare
// HMAC-SHA-256 chain of a signature, which bounds it from below.
#include <benchmark/benchmark.h>

#include "kez-sdk/kez/signer/v4/crypto.h"
#include "kez-sdk/kez/signer/v4/derived_key_cache.h"
#include "kez-sdk/kez/signer/v4/signer.h"

namespace kez::signer::v4 {
namespace {

const TimePoint kT0{std::chrono::seconds(1706745599)};

HttpRequest TypicalRequest() {
  HttpRequest r;
  r.method = "POST";
  r.url = {"https", "", "qorin.eu-west-1.kez.example", "/things/thing-1/shadow", "name=main&version=3"};
  r.header = {
      {"Content-Type", {"application/json"}},
      {"User-Agent", {"kez-sdk/1.0 (linux; amd64)"}},
      {"X-Kez-Target", {"Qorin.UpdateThingShadow"}},
      {"X-Kez-Client-Id", {"client-7f3a"}},
      {"Accept", {"application/json"}},
      {"X-Vupn-Trace-Id", {"Root=1-5759e988-bd862e3fe1be46a994272793"}},
      {"Content-Encoding", {"identity"}},
      {"X-Kez-Request-Id", {"c6f5a0b2-4f1d-4c2e-9a57-1e0f0d7b9e11"}},
  };
  return r;
}

void BM_SignTypicalRequest(benchmark::State& state) {
  Signer s = NewSigner(StaticCredentials({"AKIDEXAMPLE", "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY", "", "bench"}));
  s.KeyCache = std::make_shared<DerivedKeyCache>();
  if (state.range(0) == 0) s.KeyCache = nullptr;  // replaced per iteration below
  const HttpRequest proto = TypicalRequest();
  auto body = std::make_shared<MemoryBody>(std::string(1024, 'x'));
  for (auto _ : state) {
    if (state.range(0) == 0) s.KeyCache = std::make_shared<DerivedKeyCache>();
    HttpRequest req = proto;
    auto out = s.Sign(req, body, "qorin", "eu-west-1", kT0);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_SignTypicalRequest)->Arg(1)->ArgName("cached_key");
BENCHMARK(BM_SignTypicalRequest)->Arg(0)->ArgName("cached_key");

// The four derivation steps and the signature itself: the work no signer of
// this scheme can avoid when it derives the key afresh.
void BM_HmacChain(benchmark::State& state) {
  const std::string string_to_sign =
      "KEZ4-HMAC-SHA256\n20240131T235959Z\n20240131/eu-west-1/qorin/kez4_request\n"
      "0f2c61e1ecb0d8c2b3e07c0dc2f5df3a1bb8f1d6b1c2a6df2fb7d4c2a3b5e6f7";
  for (auto _ : state) {
    Digest key = DeriveSigningKey("wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY", "20240131", "eu-west-1", "qorin");
    benchmark::DoNotOptimize(HmacSha256(key, string_to_sign));
  }
}
BENCHMARK(BM_HmacChain);

void BM_Sha256Body1KB(benchmark::State& state) {
  const std::string body(1024, 'x');
  for (auto _ : state) benchmark::DoNotOptimize(Sha256(body));
}
BENCHMARK(BM_Sha256Body1KB);

}  // namespace
}  // namespace kez::signer::v4
