// Cost of signing one typical request (8 headers, 1 KB body) beside its
// limit: the same SHA-256 and HMAC work done with OpenSSL's low-level calls
// and nothing else. The goal is a signature within 3x its limit, with the
// derived key cached and without.
#define OPENSSL_SUPPRESS_DEPRECATED  // the low-level calls are the yardstick
#include <benchmark/benchmark.h>
#include <openssl/sha.h>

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

void LowLevelSha256(std::initializer_list<std::string_view> parts, uint8_t* out) {
  SHA256_CTX c;
  SHA256_Init(&c);
  for (auto p : parts) SHA256_Update(&c, p.data(), p.size());
  SHA256_Final(out, &c);
}

Digest LowLevelHmac(std::string_view key, std::string_view data) {
  std::array<char, 64> ipad{}, opad{};
  for (size_t i = 0; i < 64; ++i) {
    const char k = i < key.size() ? key[i] : 0;
    ipad[i] = static_cast<char>(k ^ 0x36);
    opad[i] = static_cast<char>(k ^ 0x5c);
  }
  Digest inner{}, out{};
  LowLevelSha256({std::string_view(ipad.data(), 64), data}, inner.data());
  LowLevelSha256({std::string_view(opad.data(), 64), std::string_view(reinterpret_cast<char*>(inner.data()), 32)},
                 out.data());
  return out;
}

std::string_view Text(const Digest& d) { return {reinterpret_cast<const char*>(d.data()), d.size()}; }

// The limit of BM_SignTypicalRequest with the same argument: hash of the body,
// hash of the canonical request, the signature's HMAC and, without a cached
// key, the four derivation steps.
void BM_SignTypicalRequestLimit(benchmark::State& state) {
  Signer s = NewSigner(StaticCredentials({"AKIDEXAMPLE", "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY", "", "bench"}));
  HttpRequest sample = TypicalRequest();
  auto detail = s.SignWithBody(sample, std::make_shared<MemoryBody>(std::string(1024, 'x')), "qorin", "eu-west-1",
                               std::chrono::nanoseconds{0}, false, kT0);
  if (!detail) state.SkipWithError("signing the sample failed");
  const std::string canonical = detail ? detail->CanonicalRequest : "";
  const std::string to_sign = detail ? detail->StringToSign : "";
  const std::string body(1024, 'x');
  const bool cached = state.range(0) == 1;
  Digest key = LowLevelHmac("KEZ4wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY", "20240131");
  for (auto _ : state) {
    Digest h{};
    LowLevelSha256({body}, h.data());
    benchmark::DoNotOptimize(h);
    LowLevelSha256({canonical}, h.data());
    benchmark::DoNotOptimize(h);
    if (!cached) {
      key = LowLevelHmac("KEZ4wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY", "20240131");
      key = LowLevelHmac(Text(key), "eu-west-1");
      key = LowLevelHmac(Text(key), "qorin");
      key = LowLevelHmac(Text(key), "kez4_request");
    }
    benchmark::DoNotOptimize(LowLevelHmac(Text(key), to_sign));
  }
}
BENCHMARK(BM_SignTypicalRequestLimit)->Arg(1)->ArgName("cached_key");
BENCHMARK(BM_SignTypicalRequestLimit)->Arg(0)->ArgName("cached_key");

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
