// JSON bodies and the REST binding over the generated test records: exact
// encodings, and responses that are malformed, mistyped, huge or deeply
// nested ending in errors, never in a crash.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "kez-sdk/kez/defaults/defaults.h"
#include "kez-sdk/private/protocol/json/jsonutil/jsonutil.h"
#include "kez-sdk/private/protocol/rest/rest.h"
#include "kez-sdk/service/testrpc/testrpc.h"
#include "kez-sdk/service/testsvc/testsvc.h"

namespace {

namespace sh = kez::protocol::shape;
namespace ju = kez::protocol::jsonutil;

TEST(BuildJSON, ScalarsAndOmissions) {
  testsvc::PutThingInput in;
  EXPECT_EQ(*ju::BuildJSON(testsvc::Owner()), "{}");
  in.SetSecret(std::string("q\"\\\b\f\r\t\n\x01\x7f/<>&", 14)).SetRatio(1e21).SetHidden("h").SetBucket("b");
  in.SetToken("given");
  EXPECT_EQ(*ju::BuildJSON(in), "{\"ratio\":1000000000000000000000,"
                                "\"secret\":\"q\\\"\\\\\\b\\f\\r\\t\\n\\u0001\x7f/<>&\",\"token\":\"given\"}");
  testsvc::PutThingInput nan;
  nan.SetToken("t").SetRatio(std::nan("")).SetFilter(sh::List<std::optional<std::string>>::Empty());
  EXPECT_EQ(*ju::BuildJSON(nan), R"({"ratio":"NaN","token":"t"})") << "located members stay out of the body";
  nan.SetMatrix(sh::List<sh::List<std::optional<std::string>>>::Empty());
  EXPECT_EQ(*ju::BuildJSON(nan), R"({"matrix":[],"ratio":"NaN","token":"t"})");
}

TEST(BuildJSON, PayloadMembers) {
  testsvc::PutPolicyInput p;
  EXPECT_EQ(*ju::BuildJSON(p), "{}") << "an absent structure payload is an empty object";
  testsvc::UploadBlobInput b;
  EXPECT_EQ(*ju::BuildJSON(b), "") << "an absent blob payload writes nothing";
}

TEST(UnmarshalJSON, ReadsNumbersTimesAndTrailingText) {
  testsvc::PutThingOutput out;
  ASSERT_TRUE(ju::UnmarshalJSON(out, R"({"count":-1.9,"created":1.5,"ratio":2} trailing)"));
  EXPECT_EQ(out.Count, -1);
  EXPECT_EQ(out.Created, sh::TimePoint(std::chrono::milliseconds(1500)));
  EXPECT_EQ(out.Ratio, 2.0);
  testsvc::PutThingOutput untouched;
  ASSERT_TRUE(ju::UnmarshalJSON(untouched, "  \n "));
  EXPECT_EQ(untouched.String(), "{\n\n}");
  testrpc::GetParameterInput ci;
  ASSERT_TRUE(ju::UnmarshalJSON(ci, R"({"name":"x"})"));
  EXPECT_FALSE(ci.Name) << "keys are matched exactly";
  ASSERT_TRUE(ju::UnmarshalJSONCaseInsensitive(ci, R"({"name":"x"})"));
  EXPECT_EQ(ci.Name, "x");
}

TEST(UnmarshalJSON, BadResponsesAreErrors) {
  std::string deep = std::string(200000, '[') + std::string(200000, ']');
  struct Case {
    const char* name;
    std::string body;
    std::string want;  // part of the error text
  };
  std::vector<Case> cases = {
      {"truncated", R"({"count":)", "parse error"},
      {"not_an_object", "[1,2]", "JSON value is not a structure"},
      {"list_expected", R"({"items":{"a":1}})", "JSON value is not a list"},
      {"map_expected", R"({"ownersByName":[1]})", "JSON value is not a map"},
      {"record_expected", R"({"owner":"x"})", "JSON value is not a structure"},
      {"text_into_integer", R"({"count":"5"})", "unsupported value"},
      {"bool_into_double", R"({"ratio":true})", "unsupported value"},
      {"word_into_double", R"({"ratio":"lots"})", "unknown JSON number value: lots"},
      {"object_into_scalar", R"({"count":{}})", "unsupported JSON value"},
      {"huge_integer", R"({"count":1e300})", "out of range"},
      {"huge_time", R"({"created":1e300})", "unsupported float time representation"},
      {"bad_base64", R"({"data":"***"})", "not base64"},
      {"bad_time_text", R"({"updated":"yesterday"})", "unable to parse time string"},
      {"deep_nesting", R"({"matrix":)" + deep + "}", "nested deeper"},
      {"bad_json_value", R"({"attributes":"{oops"})", ""},
  };
  for (auto& c : cases) {
    testsvc::PutThingOutput out;
    auto st = ju::UnmarshalJSON(out, c.body);
    ASSERT_FALSE(st) << c.name;
    EXPECT_NE(st.error().What().find(c.want), std::string::npos) << c.name << ": " << st.error().What();
  }
}

TEST(UnmarshalJSONError, EnvelopeFailures) {
  auto [env, err] = ju::UnmarshalJSONError("", "code", "message");
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(kez::kezerr::As<kez::kezerr::Error>(err)->Message(), "error message missing");
  EXPECT_EQ(kez::kezerr::As<kez::kezerr::Error>(err)->OrigErr(), nullptr);
  std::tie(env, err) = ju::UnmarshalJSONError("not json", "code", "message");
  auto* u = kez::kezerr::As<kez::kezerr::UnmarshalError>(err);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->Message(), "failed decoding error message");
  EXPECT_EQ(u->Bytes(), "not json");
  std::tie(env, err) = ju::UnmarshalJSONError(R"({"Code":"c","MESSAGE":"m"})", "code", "message");
  ASSERT_EQ(err, nullptr);
  EXPECT_EQ(env.Code, "c");
  EXPECT_EQ(env.Message, "m");
}

// A request over the given input, built by the REST binding alone.
std::unique_ptr<kez::request::Request> Bind(std::shared_ptr<kez::request::Shape> in, const std::string& path,
                                            std::function<void(kez::Config&)> tweak = {}) {
  kez::Config cfg;
  if (tweak) tweak(cfg);
  kez::client::metadata::ClientInfo info;
  info.Endpoint = "http://127.0.0.1:1";
  auto op = std::make_shared<kez::request::Operation>();
  op->Name = "Op";
  op->HTTPMethod = "POST";
  op->HTTPPath = path;
  auto r = kez::request::New(cfg, info, kez::request::Handlers{}, nullptr, op, in, nullptr);
  kez::protocol::rest::Build(*r);
  return r;
}

TEST(RestBinding, LabelsQueryAndCleaning) {
  auto in = std::make_shared<testsvc::PutThingInput>();
  in->SetBucket("b").SetKey("x//y/../z/").SetVersion(1);
  auto r = Bind(in, "/things/{Bucket}/{Key+}?acl");
  ASSERT_EQ(r->Error, nullptr);
  EXPECT_EQ(r->HTTPRequest->Url.Path, "/things/b/x/z/");
  EXPECT_EQ(r->HTTPRequest->Url.RawQuery, "acl=&version=1");
  r = Bind(in, "/things/{Bucket}/{Key+}", [](kez::Config& c) { c.WithDisableRestProtocolURICleaning(true); });
  EXPECT_EQ(r->HTTPRequest->Url.Path, "/things/b/x//y/../z/");
  auto absent = std::make_shared<testsvc::PutThingInput>();
  r = Bind(absent, "/things/{Bucket}");
  EXPECT_EQ(r->HTTPRequest->Url.Path, "/things/{Bucket}") << "an absent label stays as written";
}

TEST(RestBinding, HeaderConversions) {
  auto in = std::make_shared<testsvc::PutThingInput>();
  in->SetModes(sh::List<std::optional<std::string>>::Empty());
  auto r = Bind(in, "/");
  EXPECT_TRUE(r->HTTPRequest->Headers.Has("X-Vup-Modes"));
  EXPECT_EQ(r->HTTPRequest->Headers.Get("X-Vup-Modes"), "");

  auto bad = std::make_shared<testsvc::PutThingInput>();
  bad->SetFilter({"a"});
  bad->SetSettings(std::make_shared<sh::JSONValue>(nlohmann::json::object()));
  r = Bind(bad, "/");
  EXPECT_EQ(r->Error, nullptr) << "an empty JSON value is not sent";
  EXPECT_FALSE(r->HTTPRequest->Headers.Has("X-Vup-Settings"));
}

TEST(RestBinding, ResponseHeadersAndStatus) {
  kez::transport::HTTPResponse resp;
  resp.StatusCode = 202;
  resp.Headers.Add("X-Vup-Size", "12");
  resp.Headers.Add("x-vup-meta-Mixed-Case", "v");
  testsvc::PutThingOutput out;
  ASSERT_EQ(kez::protocol::rest::UnmarshalResponse(resp, out, true), nullptr);
  EXPECT_EQ(out.Status, 202);
  EXPECT_EQ(out.Size, 12);
  EXPECT_EQ(out.Meta.at("mixed-case"), "v");

  resp.Headers.Set("X-Vup-Size", "twelve");
  testsvc::PutThingOutput bad;
  auto err = kez::protocol::rest::UnmarshalResponse(resp, bad, false);
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(kez::kezerr::CodeOf(err), "SerializationError");
  EXPECT_EQ(kez::kezerr::As<kez::kezerr::Error>(err)->Message(), "failed to decode REST response");

  kez::transport::HTTPResponse none;
  testsvc::PutThingOutput empty;
  ASSERT_EQ(kez::protocol::rest::UnmarshalResponse(none, empty, false), nullptr);
  EXPECT_FALSE(empty.Meta) << "without matching headers the map stays absent";
  EXPECT_EQ(kez::protocol::rest::PayloadType(&empty), "");
  EXPECT_EQ(kez::protocol::rest::PayloadType(&*std::make_shared<testsvc::DeleteThingInput>()), "nopayload");
  EXPECT_EQ(kez::protocol::rest::PayloadType(&*std::make_shared<testsvc::UploadBlobInput>()), "blob");
}

}  // namespace
