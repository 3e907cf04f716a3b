#include "vytrig/common/httprest/handler.h"

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace vytrig::common::httprest {
namespace {

struct EchoRequest : HttpRequestBase {
  std::string Name;
  std::int64_t Count = 0;
  void Decode(FieldReader& in) override {
    HttpRequestBase::Decode(in);
    in.String("name", Name);
    in.Int64("count", Count);
  }
};

struct EchoResponse : HttpResponseBase {
  std::optional<std::string> Data;
  base::Status Encode(nlohmann::ordered_json& out) const override {
    if (auto st = HttpResponseBase::Encode(out); !st) return st;
    if (Data) out["data"] = {{"name", *Data}};
    return {};
  }
};

// An operation whose behaviour is chosen by the request's "name".
class EchoHandler : public HttpHandlerBase {
 public:
  explicit EchoHandler(HandlerOptions o) : HttpHandlerBase(std::move(o)) {}
  base::Status Validate(HttpSessionBase&, HttpRequestBase& r) override {
    if (RequestAs<EchoRequest>(r).Name == "invalid") return base::Fail("name is invalid");
    return {};
  }
  ProcessResult Process(HttpSessionBase& s, HttpRequestBase& r) override {
    auto& req = RequestAs<EchoRequest>(r);
    auto res = std::make_unique<EchoResponse>();
    res->Data = req.Name;
    if (req.Name == "crash") throw std::runtime_error("handler blew up");
    if (req.Name == "foreign") SessionAs<EchoRequest>(reinterpret_cast<HttpSessionBase&>(s));
    if (req.Name == "fail") return {nullptr, base::Error("processing failed")};
    if (req.Name == "fail-with-record") return {std::move(res), base::Error("processing failed")};
    if (req.Name == "own-message") res->ErrorMessage = "look at this";
    if (req.Name == "status") s.ResponseStatusCode = 202;
    return {std::move(res), std::nullopt};
  }
};

HandlerOptions Options(logger::LoggerPtr log, bool expose = false, bool cors = false) {
  HandlerOptions o;
  o.Logger = std::move(log);
  o.Secret = "0f8e5e7c-6b1c-4a55-9d3a-2f1e9c8b7a60";
  o.ExposeInternals = expose;
  o.CORSEnabled = cors;
  o.BlankRequest = [] { return std::make_unique<EchoRequest>(); };
  return o;
}

base::httpserver::Request Post(std::string body, std::string method = "POST") {
  base::httpserver::Request r;
  r.method = std::move(method);
  r.target = "/echo/v1";
  r.body = std::move(body);
  return r;
}

const std::string kSecret = "0f8e5e7c-6b1c-4a55-9d3a-2f1e9c8b7a60";
std::string Body(const std::string& name, const std::string& secret = kSecret) {
  return nlohmann::json{{"secret", secret}, {"name", name}}.dump();
}

TEST(PipelineTest, StatusesAndEnvelopes) {
  auto sink = std::make_shared<logger::MemorySink>();
  auto log = std::make_shared<logger::Logger>("t", sink, logger::Level::Debug);
  EchoHandler h(Options(log));
  struct Case {
    const char* name;
    std::string body;
    int status;
    std::string json;  // whole answer, or a prefix when it ends in '*'
  };
  const Case cases[] = {
      {"success", Body("ada"), 200, R"({"data":{"name":"ada"}})"},
      {"empty body reads as {} and so has no secret", "", 401,
       R"({"errorMessage":"wrong secret provided by test case"})"},
      {"null body likewise", "null", 401, R"({"errorMessage":"wrong secret provided by test case"})"},
      {"array body is malformed, before the secret", "[1]", 400, R"({"errorMessage":"malformed request body (*)"},
      {"truncated object", R"({"secret":)", 400, R"({"errorMessage":"malformed request body (*)"},
      {"wrong kind of value", R"({"secret":5})", 400, R"({"errorMessage":"malformed request body (*)"},
      {"fraction for an integer", R"({"count":1.5})", 400, R"({"errorMessage":"malformed request body (*)"},
      {"unknown keys are ignored", R"({"secret":")" + kSecret + R"(","other":[1],"name":"x"})", 200,
       R"({"data":{"name":"x"}})"},
      {"secret with a trailing character", Body("ada", kSecret + "0"), 401,
       R"({"errorMessage":"wrong secret provided by test case"})"},
      {"nesting past the bound", R"({"secret":")" + kSecret + R"(","name":)" + std::string(300, '[') +
                                     std::string(300, ']') + "}",
       400, R"x({"errorMessage":"malformed request body (the JSON is nested deeper than 256 levels)"})x"},
      {"secret that is not text stays malformed", R"({"secret":["x"],"name":"a"})", 400,
       R"({"errorMessage":"malformed request body (*)"},
      {"the last of two secrets counts", R"({"secret":"nope","secret":")" + kSecret + R"(","name":"two"})", 200,
       R"({"data":{"name":"two"}})"},
      {"wrong secret beats invalid input", Body("invalid", "nope"), 401,
       R"({"errorMessage":"wrong secret provided by test case"})"},
      {"validate fails", Body("invalid"), 400, R"({"errorMessage":"name is invalid"})"},
      {"process fails without record", Body("fail"), 500, R"({"errorMessage":"processing failed"})"},
      {"process fails with record", Body("fail-with-record"), 500,
       R"({"errorMessage":"processing failed","data":{"name":"fail-with-record"}})"},
      {"own message with success", Body("own-message"), 200,
       R"({"errorMessage":"look at this","data":{"name":"own-message"}})"},
      {"handler-chosen status", Body("status"), 202, R"({"data":{"name":"status"}})"},
      {"crash in a release build", Body("crash"), 500,
       R"({"errorMessage":"internal error while processing request"})"},
      {"foreign record type", Body("foreign"), 500, R"({"errorMessage":"internal error while processing request"})"},
  };
  for (const auto& c : cases) {
    auto res = h.ServeHTTP(Post(c.body));
    EXPECT_EQ(res.status, c.status) << c.name;
    if (!c.json.empty() && c.json.back() == '*') {
      EXPECT_EQ(res.body.substr(0, c.json.size() - 1), c.json.substr(0, c.json.size() - 1)) << c.name;
    } else {
      EXPECT_EQ(res.body, c.json) << c.name;
    }
    EXPECT_TRUE(res.headers.empty()) << c.name;
  }
  std::string logged = sink->Text();
  EXPECT_NE(logged.find("encountered error while processing request - returning a 500"), std::string::npos);
  EXPECT_NE(logged.find("handler blew up"), std::string::npos) << "the log keeps the real text";
  EXPECT_NE(logged.find("unexpected session type"), std::string::npos);
}

TEST(PipelineTest, AnyMethodRunsTheSameSteps) {
  EchoHandler h(Options(nullptr));
  for (const char* m : {"GET", "PUT", "DELETE", "OPTIONS"}) {
    auto res = h.ServeHTTP(Post(Body("m"), m));
    EXPECT_EQ(res.status, 200) << m;
    EXPECT_EQ(res.body, R"({"data":{"name":"m"}})") << m;
  }
}

TEST(PipelineTest, DevBuildShowsCrashTextAndStack) {
  auto log = std::make_shared<logger::Logger>("t", std::make_shared<logger::MemorySink>(), logger::Level::Debug);
  EchoHandler h(Options(log, /*expose=*/true));
  auto res = h.ServeHTTP(Post(Body("crash")));
  EXPECT_EQ(res.status, 500);
  auto doc = nlohmann::json::parse(res.body);
  EXPECT_EQ(doc["errorMessage"], "handler blew up");
  ASSERT_TRUE(doc["stackTrace"].is_array());
  EXPECT_FALSE(doc["stackTrace"].empty());
  EXPECT_FALSE(doc.contains("data"));
}

TEST(PipelineTest, CorsHeadersOnlyWhenEnabledAndNoSecretMeansNoCheck) {
  HandlerOptions o = Options(nullptr, false, /*cors=*/true);
  o.Secret.clear();
  EchoHandler h(o);
  auto res = h.ServeHTTP(Post(R"({"name":"x"})"));
  EXPECT_EQ(res.status, 200);
  EXPECT_EQ(base::httpserver::HeaderValue(res.headers, "Access-Control-Allow-Origin"), "*");
  EXPECT_EQ(base::httpserver::HeaderValue(res.headers, "Access-Control-Allow-Methods"),
            "POST, GET, OPTIONS, PUT, DELETE");
  EXPECT_EQ(base::httpserver::HeaderValue(res.headers, "Access-Control-Allow-Headers"),
            "Origin, X-Requested-With, Content-Type, Accept");
}

TEST(PipelineTest, SecretsEqualIsExact) {
  EXPECT_TRUE(SecretsEqual("abc", "abc"));
  EXPECT_FALSE(SecretsEqual("abc", "abd"));
  EXPECT_FALSE(SecretsEqual("abc", "abcd"));
  EXPECT_FALSE(SecretsEqual("", "a"));
}

// A big body with the wrong secret is refused from one pass over its text:
// no tree of its thousands of members is ever built.
TEST(PipelineTest, WrongSecretCostsNoTree) {
  EchoHandler h(Options(std::make_shared<logger::Logger>("t", std::make_shared<logger::MemorySink>(),
                                                         logger::Level::Debug)));
  std::string body = R"({"secret":"nope","pad":[)";
  while (body.size() < 30u * 1024 * 1024) body += R"({"a":1},)";
  body += R"({"a":1}]})";
  rusage before{};
  ::getrusage(RUSAGE_SELF, &before);
  auto res = h.ServeHTTP(Post(std::move(body)));
  rusage after{};
  ::getrusage(RUSAGE_SELF, &after);
  EXPECT_EQ(res.status, 401);
  // ru_maxrss is in KiB: a tree of these members would take far more.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 100 * 1024);
}

}  // namespace
}  // namespace vytrig::common::httprest
