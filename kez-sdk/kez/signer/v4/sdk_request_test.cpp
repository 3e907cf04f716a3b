#include "kez-sdk/kez/signer/v4/sdk_request.h"

#include <gtest/gtest.h>

namespace kez::signer::v4 {
namespace {

using namespace std::chrono_literals;
const TimePoint kT0{std::chrono::seconds(1706745599)};

struct Fixture {
  HttpRequest http;
  SdkSignInput in;
  Fixture() {
    http.url = {"https", "", "svc.example", "/a%20b", ""};
    in.Credentials = StaticCredentials({"AKID", "SECRET", "", "test"});
    in.region = "r1";
    in.service_name = "svc";
    in.http = &http;
  }
};

TEST(SignSDKRequest, AnonymousCredentialsLeaveRequestUnsigned) {
  Fixture f;
  f.in.anonymous_credentials = true;
  auto out = SignSDKRequestWithCurrentTime(f.in, [] { return kT0; });
  EXPECT_FALSE(out.signed_request);
  EXPECT_FALSE(out.error);
  EXPECT_TRUE(out.SignedHeaderVals.empty());
  EXPECT_TRUE(f.http.header.empty());
}

TEST(SignSDKRequest, SigningNameAndRegionWinOverServiceAndConfigRegion) {
  Fixture f;
  f.in.signing_name = "signing-svc";
  f.in.signing_region = "r9";
  auto out = SignSDKRequestWithCurrentTime(f.in, [] { return kT0; });
  ASSERT_FALSE(out.error);
  EXPECT_EQ(out.last_signed_at, kT0);
  EXPECT_NE(GetHeader(f.http.header, "Authorization").find("/20240131/r9/signing-svc/kez4_request,"),
            std::string::npos);
}

TEST(SignSDKRequest, BynkPathIsNotEscapedAgainAndBodyIsNotAttached) {
  for (std::string service : {"bynk", "other"}) {
    Fixture f;
    f.in.service_name = service;
    f.in.body = std::make_shared<MemoryBody>("data");
    std::string logged;
    f.in.log_signing = true;
    f.in.logger = [&](const std::string& t) { logged = t; };
    auto out = SignSDKRequestWithCurrentTime(f.in, [] { return kT0; });
    ASSERT_FALSE(out.error);
    EXPECT_NE(logged.find(service == "bynk" ? "\n/a%20b\n" : "\n/a%2520b\n"), std::string::npos) << logged;
    EXPECT_EQ(f.http.body, nullptr);
  }
}

TEST(SignSDKRequest, PresignsWhenExpireTimeIsPositiveAndHoistsUnlessNotHoist) {
  for (bool not_hoist : {false, true}) {
    Fixture f;
    f.in.expire_time = 90500ms;
    f.in.not_hoist = not_hoist;
    f.http.header["X-Vup-Foo"] = {"bar"};
    auto out = SignSDKRequestWithCurrentTime(f.in, [] { return kT0; });
    ASSERT_FALSE(out.error);
    EXPECT_NE(f.http.url.raw_query.find("X-Vup-Expires=90&"), std::string::npos);
    EXPECT_EQ(f.http.url.raw_query.find("X-Vup-Foo=bar") != std::string::npos, !not_hoist);
    EXPECT_EQ(out.SignedHeaderVals.contains("x-vup-foo"), not_hoist);
    EXPECT_TRUE(GetHeader(f.http.header, "Authorization").empty());
  }
}

TEST(SignSDKRequest, ErrorsClearSignedHeaders) {
  Fixture f;
  f.in.Credentials = []() -> base::Result<CredentialsValue> { return base::Fail("EmptyStaticCreds: static credentials are empty"); };
  auto out = SignSDKRequestWithCurrentTime(f.in, [] { return kT0; });
  ASSERT_TRUE(out.error);
  EXPECT_EQ(out.error->What(), "EmptyStaticCreds: static credentials are empty");
  EXPECT_TRUE(out.SignedHeaderVals.empty());
  EXPECT_FALSE(out.last_signed_at);

  Fixture none;
  none.in.Credentials = nullptr;
  EXPECT_TRUE(SignSDKRequest(none.in).error);
}

TEST(SignSDKRequest, UnsignedPayloadOption) {
  Fixture f;
  auto out = SignSDKRequestWithCurrentTime(f.in, [] { return kT0; }, {WithUnsignedPayload()});
  ASSERT_FALSE(out.error);
  EXPECT_EQ(GetHeader(f.http.header, "X-Vup-Content-Sha256"), "UNSIGNED-PAYLOAD");
}

}  // namespace
}  // namespace kez::signer::v4
