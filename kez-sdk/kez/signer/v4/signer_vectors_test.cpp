// Checks the signer against vectors computed by testdata/gen_vectors.py, an
// independent implementation of the signing algorithm in Python.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/testing/temp_dir.h"
#include "kez-sdk/kez/signer/v4/signer.h"

namespace kez::signer::v4 {
namespace {

const std::string kDir = SIGNER_TESTDATA_DIR;

using base::testing::ReadFile;

bool HavePython() { return std::system("python3 -c pass >/dev/null 2>&1") == 0; }

Header HeaderFrom(const nlohmann::json& pairs) {
  Header h;
  for (const auto& p : pairs) h[p[0].get<std::string>()] = p[1].get<std::vector<std::string>>();
  return h;
}

TEST(SignerVectors, CheckedInFileMatchesReferenceScript) {
  if (!HavePython()) GTEST_SKIP() << "python3 not available; using the checked-in vectors only";
  std::string tmp = ::testing::TempDir() + "/v4_vectors_regenerated.json";
  std::string cmd = "python3 '" + kDir + "/gen_vectors.py' > '" + tmp + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(ReadFile(tmp), ReadFile(kDir + "/vectors.json"))
      << "vectors.json is stale: regenerate it with gen_vectors.py";
}

TEST(SignerVectors, AllCases) {
  auto vectors = nlohmann::json::parse(ReadFile(kDir + "/vectors.json"));
  ASSERT_GE(vectors.size(), 20u);
  for (const auto& v : vectors) {
    const auto& in = v["input"];
    const auto& want = v["expect"];
    const std::string name = in["name"];
    SCOPED_TRACE(name);

    HttpRequest req;
    req.method = in["method"];
    req.url.scheme = in["scheme"];
    req.url.host = in["host"];
    req.url.path = in["path"];
    req.url.opaque = in.value("opaque", "");
    req.url.raw_query = in.value("raw_query", "");
    req.host = in.value("host_override", "");
    req.header = HeaderFrom(in.value("headers", nlohmann::json::array()));

    std::shared_ptr<MemoryBody> body;
    if (in.contains("body") && !in["body"].is_null()) {
      body = std::make_shared<MemoryBody>(in["body"].get<std::string>());
      ASSERT_TRUE(body->Seek(in.value("body_offset", 0), Whence::Begin));
    }

    const TimePoint clock{std::chrono::seconds(in["clock"].get<int64_t>())};
    Signer signer = NewSigner(StaticCredentials({in["access_key_id"], in["secret"], in.value("token", ""), "test"}));
    if (in.value("unsigned_payload", false)) signer = NewSigner(signer.Credentials, {WithUnsignedPayload()});
    signer.CurrentTimeFn = [clock] { return clock; };
    signer.DisableHeaderHoisting = in.value("disable_hoisting", false);
    signer.DisableURIPathEscaping = in.value("disable_path_escaping", false);
    signer.KeyCache = std::make_shared<DerivedKeyCache>();

    const bool presign = in.value("presign", false);
    auto out = signer.SignWithBody(req, body, in["service"], in["region"],
                                   std::chrono::milliseconds(in.value("expiry_ms", 0)), presign,
                                   TimePoint{std::chrono::seconds(in["time"].get<int64_t>())});
    ASSERT_TRUE(out) << out.error().What();

    EXPECT_EQ(out->CanonicalRequest, want["canonical_request"]);
    EXPECT_EQ(out->StringToSign, want["string_to_sign"]);
    EXPECT_EQ(out->Signature, want["signature"]);
    EXPECT_EQ(out->SignedHeaders, want["signed_headers"]);
    EXPECT_EQ(req.header, HeaderFrom(want["headers"]));
    EXPECT_EQ(req.url.raw_query, want["raw_query"]);
    EXPECT_EQ(req.host, want["host_override"]);
    EXPECT_EQ(out->SignedHeaderVals, HeaderFrom(want["signed_header_vals"]));
    if (body) {
      EXPECT_EQ(body->Position(), in.value("body_offset", 0)) << "body must be rewound";
      EXPECT_EQ(req.body == body, !presign) << "the signed body is attached only when not presigning";
    }
  }
}

}  // namespace
}  // namespace kez::signer::v4
