#include "kez-sdk/kez/signer/v4/request_handler.h"

#include <gtest/gtest.h>

#include <memory>

#include "kez-sdk/kez/credentials/chain_provider.h"
#include "kez-sdk/kez/credentials/static_provider.h"
#include "kez-sdk/kez/logger.h"
#include "kez-sdk/kez/request/request.h"

namespace kez::signer::v4 {
namespace {

const TimePoint kT0 = std::chrono::sys_days{std::chrono::year{2026} / 3 / 4} + std::chrono::hours{5};

std::unique_ptr<request::Request> NewRequest(credentials::CredentialsPtr creds, const std::string& body = "") {
  Config cfg;
  cfg.WithCredentials(std::move(creds)).WithRegion("cfg-region");
  client::metadata::ClientInfo info;
  info.ServiceName = "svc";
  info.Endpoint = "https://svc.example.invalid";
  auto op = std::make_shared<request::Operation>();
  op->HTTPMethod = "POST";
  op->HTTPPath = "/p?b=2&a=1";
  auto r = request::New(cfg, info, request::Handlers{}, nullptr, op, nullptr, nullptr);
  if (!body.empty()) r->SetStringBody(body);
  return r;
}

TEST(SignRequestHandler, SignsInPlaceAndRecordsTheOutcome) {
  auto r = NewRequest(credentials::NewStaticCredentials("AKID", "SECRET", "TOKEN"), "hello");
  EXPECT_EQ(SignRequestHandler().Name, "v4.SignRequestHandler");
  SignRequestWithCurrentTime(*r, [] { return kT0; });
  ASSERT_EQ(r->Error, nullptr);
  const auto& h = r->HTTPRequest->Headers;
  EXPECT_EQ(h.Get("X-Vup-Date"), "20260304T050000Z");
  EXPECT_EQ(h.Get("X-Vup-Security-Token"), "TOKEN");
  EXPECT_EQ(h.Get("Authorization").rfind("KEZ4-HMAC-SHA256 Credential=AKID/20260304/cfg-region/svc/kez4_request, ", 0),
            0u)
      << h.Get("Authorization");
  EXPECT_EQ(r->HTTPRequest->Url.RawQuery, "a=1&b=2");
  EXPECT_EQ(r->LastSignedAt, kT0);
  EXPECT_EQ(r->SignedHeaderVals.Get("X-Vup-Date"), "20260304T050000Z");
  // The body is hashed and rewound, not consumed.
  auto [rest, err] = platform::ReadAll(*r->GetBody());
  ASSERT_EQ(err, nullptr);
  EXPECT_EQ(rest, "hello");
}

TEST(SignRequestHandler, SigningRegionAndNameOfTheClientWin) {
  auto r = NewRequest(credentials::NewStaticCredentials("AKID", "SECRET", ""));
  r->ClientInfo.SigningRegion = "sign-region";
  r->ClientInfo.SigningName = "signname";
  SignRequestWithCurrentTime(*r, [] { return kT0; });
  ASSERT_EQ(r->Error, nullptr);
  EXPECT_NE(r->HTTPRequest->Headers.Get("Authorization").find("/sign-region/signname/"), std::string::npos);
  EXPECT_FALSE(r->HTTPRequest->Headers.Has("X-Vup-Security-Token"));
}

TEST(SignRequestHandler, AnonymousCredentialsLeaveTheRequestUnsigned) {
  auto r = NewRequest(credentials::AnonymousCredentials());
  SignRequest(*r);
  EXPECT_EQ(r->Error, nullptr);
  EXPECT_FALSE(r->HTTPRequest->Headers.Has("Authorization"));
  EXPECT_TRUE(r->SignedHeaderVals.Empty());
  EXPECT_EQ(r->LastSignedAt, platform::WallTime{});
}

TEST(SignRequestHandler, FailuresGoToTheRequestUnchanged) {
  struct Case {
    const char* name;
    credentials::CredentialsPtr creds;
    std::string code;  // "" for a plain error
    std::string text;
  };
  const Case cases[] = {
      {"credential error keeps its code",
       credentials::NewCredentials(std::make_shared<credentials::ErrorProvider>(
           kezerr::New("CustomCredErr", "no keys here", nullptr), "P")),
       "CustomCredErr", "CustomCredErr: no keys here"},
      {"no credentials at all", nullptr, "", "request signing: the request's configuration has no credentials"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = NewRequest(c.creds);
    r->SignedHeaderVals.Set("X-Old", "stale");
    SignRequest(*r);
    ASSERT_NE(r->Error, nullptr);
    EXPECT_EQ(kezerr::CodeOf(r->Error), c.code);
    EXPECT_EQ(r->Error->What(), c.text);
    EXPECT_TRUE(r->SignedHeaderVals.Empty());
    EXPECT_FALSE(r->HTTPRequest->Headers.Has("Authorization"));
  }
}

TEST(SignRequestHandler, NamedHandlerAppliesItsOptions) {
  auto r = NewRequest(credentials::NewStaticCredentials("AKID", "SECRET", ""), "body");
  auto h = BuildNamedHandler("v4.CustomSignerHandler", {WithUnsignedPayload()});
  EXPECT_EQ(h.Name, "v4.CustomSignerHandler");
  h.Fn(*r);
  ASSERT_EQ(r->Error, nullptr);
  EXPECT_EQ(r->HTTPRequest->Headers.Get("X-Vup-Content-Sha256"), "UNSIGNED-PAYLOAD");
}

TEST(SignRequestHandler, SigningDetailsAreLoggedWhenAsked) {
  auto r = NewRequest(credentials::NewStaticCredentials("AKID", "SECRET", "TOKEN"));
  std::vector<std::string> lines;
  r->Config.WithLogLevel(LogDebugWithSigning).WithLogger(std::make_shared<LoggerFunc>([&](const std::string& l) {
    lines.push_back(l);
  }));
  SignRequestWithCurrentTime(*r, [] { return kT0; });
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("DEBUG: Request Signature:", 0), 0u);
  EXPECT_EQ(lines[0].find("SECRET"), std::string::npos);
}

}  // namespace
}  // namespace kez::signer::v4
