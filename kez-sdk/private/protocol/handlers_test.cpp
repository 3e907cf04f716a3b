#include "kez-sdk/private/protocol/handlers.h"

#include <gtest/gtest.h>

#include "kez-sdk/kez/request/validation.h"

namespace kez::protocol {
namespace {

std::unique_ptr<request::Request> NewRequest(const std::string& endpoint, std::function<void(kez::Config&)> tweak = {}) {
  kez::Config cfg;
  if (tweak) tweak(cfg);
  client::metadata::ClientInfo info;
  info.Endpoint = endpoint;
  auto op = std::make_shared<request::Operation>();
  op->Name = "GetThing";
  return request::New(cfg, info, request::Handlers{}, nullptr, op, nullptr, nullptr);
}

TEST(HostPrefix, PrefixesHostAndOverride) {
  auto labels = [] { return std::map<std::string, std::string>{{"RequestRoute", "r1"}, {"Unused", "u"}}; };
  struct Case {
    const char* name;
    std::string prefix;
    bool disabled;
    std::string host_override;
    std::string want_host, want_override;
  };
  const Case cases[] = {
      {"label filled", "{RequestRoute}.", false, "", "r1.svc.example", ""},
      {"label twice and the override too", "{RequestRoute}-{RequestRoute}.", false, "o.example",
       "r1-r1.svc.example", "r1-r1.o.example"},
      {"no label in the prefix", "data.", false, "", "data.svc.example", ""},
      {"disabled by configuration", "{RequestRoute}.", true, "o.example", "svc.example", "o.example"},
  };
  for (const auto& c : cases) {
    auto r = NewRequest("https://svc.example", [&](kez::Config& k) { k.WithDisableEndpointHostPrefix(c.disabled); });
    r->HTTPRequest->Host = c.host_override;
    auto h = NewHostPrefixHandler(c.prefix, labels);
    EXPECT_EQ(h.Name, "kezsdk.endpoint.HostPrefixHandler");
    h.Fn(*r);
    EXPECT_EQ(r->HTTPRequest->Url.Host, c.want_host) << c.name;
    EXPECT_EQ(r->HTTPRequest->Host, c.want_override) << c.name;
  }
  auto r = NewRequest("https://svc.example");
  HostPrefixBuilder{"{Missing}.", nullptr}.Build(*r);
  EXPECT_EQ(r->HTTPRequest->Url.Host, "{Missing}.svc.example") << "without labels the template is used as written";
}

TEST(ValidateEndpointHostHandler, InvalidHostsBecomeParameterErrors) {
  const auto& h = ValidateEndpointHostHandler();
  EXPECT_EQ(h.Name, "kezsdk.protocol.ValidateEndpointHostHandler");
  auto ok = NewRequest("https://a.b.example:443");
  h.Fn(*ok);
  EXPECT_EQ(ok->Error, nullptr);

  auto bad = NewRequest("https://svc.example");
  bad->HTTPRequest->Url.Host = "bad_label..example:99999";
  h.Fn(*bad);
  auto* errs = kezerr::As<request::ErrInvalidParams>(bad->Error);
  ASSERT_NE(errs, nullptr);
  EXPECT_EQ(errs->Context, "GetThing");
  ASSERT_EQ(errs->Errs().size(), 3u);
  EXPECT_EQ(errs->Errs()[0]->Field(), "GetThing.endpoint port number");
  EXPECT_EQ(errs->Errs()[1]->Field(), "GetThing.endpoint host label");
  EXPECT_EQ(errs->Errs()[1]->Message().rfind("format [a-zA-Z0-9-]{1,63}, bad_label,", 0), 0u) << errs->Errs()[1]->Message();
  EXPECT_EQ(errs->Errs()[2]->Message().rfind("format [a-zA-Z0-9-]{1,63}, ,", 0), 0u) << errs->Errs()[2]->Message();
}

// A target that records what the payload step saw.
struct Seen final : request::Shape {
  std::string body;
  int status = 0;
  bool headers = false;
  bool closable = true;
};

TEST(HandlerPayloadUnmarshal, RunsTheListOnceOverAFreshResponse) {
  HandlerPayloadUnmarshal u;
  u.Unmarshalers.AfterEachFn = request::HandlerListStopOnError;
  int runs = 0;
  u.Unmarshalers.PushBack([&](request::Request& r) {
    ++runs;
    auto& seen = static_cast<Seen&>(*r.Data);
    seen.status = r.HTTPResponse->StatusCode;
    seen.headers = !r.HTTPResponse->Headers.Empty();
    seen.closable = platform::AsCloser(r.HTTPResponse->Body.get()) != nullptr;
    seen.body = platform::ReadAll(*r.HTTPResponse->Body).first;
    if (seen.body == "fail") r.Error = kezerr::New("SerializationError", "bad payload", nullptr);
  });
  u.Unmarshalers.PushBack([&](request::Request&) { ++runs; });

  auto target = std::make_shared<Seen>();
  EXPECT_EQ(u.UnmarshalPayload(std::make_shared<platform::BytesReader>("{\"a\":1}"), target), nullptr);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(target->body, "{\"a\":1}");
  EXPECT_EQ(target->status, 200);
  EXPECT_FALSE(target->headers);
  EXPECT_FALSE(target->closable) << "closing the payload must not close the stream it comes from";

  auto err = u.UnmarshalPayload(std::make_shared<platform::BytesReader>("fail"), std::make_shared<Seen>());
  EXPECT_EQ(kezerr::CodeOf(err), "SerializationError");
  EXPECT_EQ(runs, 3) << "the list's after-each rule stops it at the error";
}

}  // namespace
}  // namespace kez::protocol
