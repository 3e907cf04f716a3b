// Checks the metrics signer against vectors computed by
// testdata/gen_vectors.py, an independent Python implementation.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/testing/temp_dir.h"
#include "kez-sdk-v2/signer/v4/metrics_signer.h"
#include "kez-sdk-v2/signer/v4/signer.h"
#include "kez-sdk/kez/signer/v4/crypto.h"

namespace kezv2::signer::v4 {
namespace {

const std::string kDir = SIGNER_TESTDATA_DIR;

using base::testing::ReadFile;

kez::signer::v4::Header HeaderFrom(const nlohmann::json& pairs) {
  kez::signer::v4::Header h;
  for (const auto& p : pairs) h[p[0].get<std::string>()] = p[1].get<std::vector<std::string>>();
  return h;
}

class StaticProvider : public CredentialsProvider {
 public:
  explicit StaticProvider(Credentials c) : c_(std::move(c)) {}
  base::Result<Credentials> Retrieve() override { return c_; }

 private:
  Credentials c_;
};

TEST(MetricsSignerVectors, CheckedInFileMatchesReferenceScript) {
  if (std::system("python3 -c pass >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 not available";
  std::string tmp = ::testing::TempDir() + "/v2_vectors_regenerated.json";
  ASSERT_EQ(std::system(("python3 '" + kDir + "/gen_vectors.py' > '" + tmp + "'").c_str()), 0);
  EXPECT_EQ(ReadFile(tmp), ReadFile(kDir + "/vectors.json")) << "vectors.json is stale: regenerate it";
}

TEST(MetricsSignerVectors, AllCases) {
  auto vectors = nlohmann::json::parse(ReadFile(kDir + "/vectors.json"));
  ASSERT_GE(vectors.size(), 10u);
  for (const auto& v : vectors) {
    const auto& in = v["input"];
    const auto& want = v["expect"];
    SCOPED_TRACE(in["name"].get<std::string>());

    HttpRequest req;
    req.method = in["method"];
    req.url = {in["scheme"], in.value("opaque", ""), in["host"], in["path"], in.value("raw_query", "")};
    req.host = in.value("host_override", "");
    req.header = HeaderFrom(in.value("headers", nlohmann::json::array()));
    req.content_length = in.value("content_length", 0);
    const std::string body = in.value("body", "");
    const Credentials creds{in["access_key_id"], in["secret"], in.value("token", ""), "", false, {}};
    const TimePoint t{std::chrono::seconds(in["time"].get<int64_t>())};

    HttpRequest direct = req;
    Signer s = NewSigner();
    auto details = s.SignHTTP(creds, direct, kez::signer::v4::HexLower(kez::signer::v4::Sha256(body)), in["service"],
                              in["region"], t);
    ASSERT_TRUE(details) << details.error().What();
    EXPECT_EQ(details->CanonicalRequest, want["canonical_request"]);
    EXPECT_EQ(details->StringToSign, want["string_to_sign"]);
    EXPECT_EQ(details->Signature, want["signature"]);
    EXPECT_EQ(details->SignedHeaders, want["signed_headers"]);

    // The bridge the metrics client calls hashes the body itself.
    V4Signer bridge(std::make_shared<StaticProvider>(creds));
    ASSERT_TRUE(bridge.Sign(req, body, in["service"], in["region"], t));
    for (const HttpRequest* r : {&direct, &req}) {
      EXPECT_EQ(r->header, HeaderFrom(want["headers"]));
      EXPECT_EQ(r->url.raw_query, want["raw_query"]);
      EXPECT_EQ(r->host, want["host_override"]);
    }
  }
}

}  // namespace
}  // namespace kezv2::signer::v4
