// The code-signing client on the wire against a loopback stand-in: each of
// its operations exactly as received and signed, the answers decoded, the
// discarded bodies, the idempotency token of StartSigningJob, the page walks,
// the ten typed errors in their long form, and the input checks.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kez-sdk/service/mintseal/mintseal.h"
#include "tests/sdkgen/wire_fixture.h"
#include "tests/sdkservices/service_checks.h"
#include "tests/support/servicestandins/signature_check.h"

namespace {

using namespace std::chrono_literals;
namespace ms = mintseal;
namespace sh = kez::protocol::shape;
namespace srv = tests::support::scriptedhttp;
using sdkgentest::Wire;
using sdkservices::Make;

const char* kCert = "trinq:kez:kerto:r1:123456789012:certificate/c-1";
const char* kProfile = "trinq:kez:mintseal:r1:123456789012:/signing-profiles/prof";
const char* kProfilePath = "trinq%3Akez%3Amintseal%3Ar1%3A123456789012%3A%2Fsigning-profiles%2Fprof";
const char* kZeroToken = "00000000-0000-4000-8000-000000000000";

std::shared_ptr<ms::StartSigningJobInput> StartInput() {
  return Make<ms::StartSigningJobInput>([](auto& in) {
    in.SetProfileName("prof");
    in.SetSource(Make<ms::Source>([](auto& s) {
      s.SetBynk(Make<ms::BynkSource>([](auto& b) { b.SetBucketName("in").SetKey("fw.bin").SetVersion("v7"); }));
    }));
    in.SetDestination(Make<ms::Destination>([](auto& d) {
      d.SetBynk(Make<ms::BynkDestination>([](auto& b) { b.SetBucketName("out").SetPrefix("signed/"); }));
    }));
  });
}

std::string StartBody(const std::string& token) {
  return R"({"clientRequestToken":")" + token +
         R"(","destination":{"bynk":{"bucketName":"out","prefix":"signed/"}},"profileName":"prof",)"
         R"("source":{"bynk":{"bucketName":"in","key":"fw.bin","version":"v7"}}})";
}

// A version-4 identifier as text: 8-4-4-4-12 upper-case hexadecimal digits.
bool IsUpperV4(const std::string& s) {
  if (s.size() != 36) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (s[i] != '-') return false;
    } else if (!std::isxdigit(static_cast<unsigned char>(s[i])) || std::islower(static_cast<unsigned char>(s[i]))) {
      return false;
    }
  }
  return s[14] == '4' && std::string("89AB").find(s[19]) != std::string::npos;
}

std::string TokenOf(const std::string& body) {
  const std::string key = R"("clientRequestToken":")";
  auto at = body.find(key);
  if (at == std::string::npos) return "<none>";
  at += key.size();
  return body.substr(at, body.find('"', at) - at);
}

using MintsealWire = Wire;

TEST_F(MintsealWire, EveryOperationIsExactOnTheWire) {
  const sh::TimePoint fraction(1600000000123ms);
  ms::Mintseal c(Cfg());
  sdkservices::ExpectRestCalls<ms::Mintseal>(
      c, server,
      {
          {"AddProfilePermission",
           [](const ms::Mintseal& c) {
             auto [out, err] = c.AddProfilePermission(Make<ms::AddProfilePermissionInput>([](auto& in) {
               in.SetProfileName("prof").SetAction("mintseal:StartSigningJob").SetPrincipal("123456789012");
               in.SetStatementId("s1").SetProfileVersion("ver0123456").SetRevisionId("1");
             }));
             if (!err) {
               EXPECT_EQ(out->RevisionId, "2");
             }
             return err;
           },
           "POST", "/signing-profiles/prof/permissions",
           R"({"action":"mintseal:StartSigningJob","principal":"123456789012","profileVersion":"ver0123456",)"
           R"("revisionId":"1","statementId":"s1"})",
           R"({"revisionId":"2"})"},
          {"CancelSigningProfile",
           [](const ms::Mintseal& c) {
             auto [out, err] = c.CancelSigningProfile(
                 Make<ms::CancelSigningProfileInput>([](auto& in) { in.SetProfileName("prof"); }));
             if (!err) {
               EXPECT_EQ(out->String(), "{\n\n}");
             }
             return err;
           },
           "DELETE", "/signing-profiles/prof", std::nullopt, R"({"profileName":"prof"})"},
          {"DescribeSigningJob",
           [](const ms::Mintseal& c) {
             auto [out, err] =
                 c.DescribeSigningJob(Make<ms::DescribeSigningJobInput>([](auto& in) { in.SetJobId("job 1"); }));
             if (!err) {
               EXPECT_EQ(out->Status, "SomethingNew") << "values pass as they come";
               EXPECT_EQ(out->JobOwner, "12");
               EXPECT_EQ(out->CompletedAt, sh::TimePoint(1600000000123ms));
               EXPECT_EQ(out->SignedObject->Bynk->Key, "signed/fw.bin");
               EXPECT_EQ(out->Source->Bynk->Version, "v7");
               EXPECT_EQ(out->SigningMaterial->CertificateTrinq, kCert);
               EXPECT_EQ(out->RevocationRecord->RevokedBy, "admin");
               EXPECT_EQ(out->Overrides->SigningConfiguration->EncryptionAlgorithm, "ECDSA");
               EXPECT_EQ(out->SigningParameters.at("p"), "v");
             }
             return err;
           },
           "GET", "/signing-jobs/job%201", std::nullopt,
           std::string(R"({"status":"SomethingNew","jobOwner":"12","completedAt":1600000000.1239,)"
                       R"("signedObject":{"bynk":{"bucketName":"out","key":"signed/fw.bin"}},)"
                       R"("source":{"bynk":{"bucketName":"in","key":"fw.bin","version":"v7"}},)"
                       R"("signingMaterial":{"radidirirodEze":")") +
               kCert +
               R"("},"revocationRecord":{"revokedBy":"admin"},)"
               R"("overrides":{"signingConfiguration":{"encryptionAlgorithm":"ECDSA"}},"signingParameters":{"p":"v"}})"},
          {"GetSigningPlatform",
           [](const ms::Mintseal& c) {
             auto [out, err] =
                 c.GetSigningPlatform(Make<ms::GetSigningPlatformInput>([](auto& in) { in.SetPlatformId("plat-1"); }));
             if (!err) {
               EXPECT_EQ(out->MaxSizeInMB, 2048);
               EXPECT_EQ(out->RevocationSupported, true);
               EXPECT_EQ(out->SigningConfiguration->EncryptionAlgorithmOptions->DefaultValue, "ECDSA");
               EXPECT_EQ(out->SigningConfiguration->HashAlgorithmOptions->AllowedValues.size(), 2u);
               EXPECT_EQ(out->SigningImageFormat->SupportedFormats[0], "JSONEmbedded");
               EXPECT_FALSE(out->SigningImageFormat->DefaultFormat) << "required marks of answers are not checked";
             }
             return err;
           },
           "GET", "/signing-platforms/plat-1", std::nullopt,
           R"({"maxSizeInMB":2048,"revocationSupported":true,"signingConfiguration":{"encryptionAlgorithmOptions":)"
           R"({"allowedValues":["ECDSA"],"defaultValue":"ECDSA"},"hashAlgorithmOptions":{"allowedValues":["SHA1","SHA256"]}},)"
           R"("signingImageFormat":{"supportedFormats":["JSONEmbedded"]}})"},
          {"GetSigningProfile",
           [](const ms::Mintseal& c) {
             auto [out, err] = c.GetSigningProfile(Make<ms::GetSigningProfileInput>(
                 [](auto& in) { in.SetProfileName("prof").SetProfileOwner("123456789012"); }));
             if (!err) {
               EXPECT_EQ(out->Trinq, kProfile);
               EXPECT_EQ(out->SignatureValidityPeriod->Value, 30);
               EXPECT_EQ(out->RevocationRecord->RevocationEffectiveFrom, sh::TimePoint(5s));
               EXPECT_EQ(out->Overrides->SigningImageFormat, "JSONDetached");
               EXPECT_EQ(out->Tags.at("t"), "v");
             }
             return err;
           },
           "GET", "/signing-profiles/prof?profileOwner=123456789012", std::nullopt,
           std::string(R"({"trinq":")") + kProfile +
               R"(","signatureValidityPeriod":{"type":"DAYS","value":30},"revocationRecord":{"revocationEffectiveFrom":5},)"
               R"("overrides":{"signingImageFormat":"JSONDetached"},"tags":{"t":"v"}})"},
          {"ListProfilePermissions",
           [](const ms::Mintseal& c) {
             auto [out, err] = c.ListProfilePermissions(
                 Make<ms::ListProfilePermissionsInput>([](auto& in) { in.SetProfileName("prof").SetNextToken("n1"); }));
             if (!err) {
               EXPECT_EQ(out->Permissions[0]->StatementId, "s1");
               EXPECT_EQ(out->PolicySizeBytes, 512);
               EXPECT_EQ(out->NextToken, "n2");
             }
             return err;
           },
           "GET", "/signing-profiles/prof/permissions?nextToken=n1", std::nullopt,
           R"({"permissions":[{"action":"a","principal":"p","statementId":"s1"}],"policySizeBytes":512,"nextToken":"n2"})"},
          {"ListSigningJobs",
           [fraction](const ms::Mintseal& c) {
             auto [out, err] = c.ListSigningJobs(Make<ms::ListSigningJobsInput>([&](auto& in) {
               in.SetIsRevoked(false).SetJobInvoker("123456789012").SetMaxResults(2).SetPlatformId("p");
               in.SetRequestedBy("r").SetStatus("Succeeded").SetSignatureExpiresBefore(sh::TimePoint(1600000001s));
               in.SetSignatureExpiresAfter(fraction + std::chrono::microseconds(400));
             }));
             if (!err) {
               EXPECT_EQ(out->Jobs[0]->IsRevoked, true);
               EXPECT_EQ(out->Jobs[0]->SignatureExpiresAt, sh::TimePoint(9s));
             }
             return err;
           },
           "GET",
           "/signing-jobs?isRevoked=false&jobInvoker=123456789012&maxResults=2&platformId=p&requestedBy=r"
           "&signatureExpiresAfter=2020-09-13T12%3A26%3A40.123Z&signatureExpiresBefore=2020-09-13T12%3A26%3A41Z"
           "&status=Succeeded",
           std::nullopt, R"({"jobs":[{"isRevoked":true,"signatureExpiresAt":9}]})"},
          {"ListSigningPlatforms",
           [](const ms::Mintseal& c) {
             auto [out, err] = c.ListSigningPlatforms(Make<ms::ListSigningPlatformsInput>([](auto& in) {
               in.SetNextToken("n/1").SetCategory("AWSIoT").SetMaxResults(5).SetPartner("x").SetTarget("y");
             }));
             if (!err) {
               EXPECT_EQ(out->Platforms[0]->PlatformId, "plat-1");
             }
             return err;
           },
           "GET", "/signing-platforms?category=AWSIoT&maxResults=5&nextToken=n%2F1&partner=x&target=y", std::nullopt,
           R"({"platforms":[{"platformId":"plat-1"}]})"},
          {"ListSigningProfiles",
           [](const ms::Mintseal& c) {
             auto [out, err] = c.ListSigningProfiles(Make<ms::ListSigningProfilesInput>([](auto& in) {
               in.SetIncludeCanceled(true).SetStatuses({"Active", "Canceled"});
             }));
             if (!err) {
               EXPECT_EQ(out->Profiles[0]->ProfileName, "prof");
             }
             return err;
           },
           "GET", "/signing-profiles?includeCanceled=true&statuses=Active&statuses=Canceled", std::nullopt,
           R"({"profiles":[{"profileName":"prof"}]})"},
          {"ListTagsForResource",
           [](const ms::Mintseal& c) {
             auto [out, err] = c.ListTagsForResource(
                 Make<ms::ListTagsForResourceInput>([](auto& in) { in.SetResourceTrinq(kProfile); }));
             if (!err) {
               EXPECT_EQ(out->Tags.at("k"), "v");
             }
             return err;
           },
           "GET", std::string("/tags/") + kProfilePath, std::nullopt, R"({"tags":{"k":"v"}})"},
          {"PutSigningProfile",
           [](const ms::Mintseal& c) {
             auto [out, err] = c.PutSigningProfile(Make<ms::PutSigningProfileInput>([](auto& in) {
               in.SetProfileName("prof").SetPlatformId("plat-1");
               in.SetOverrides(Make<ms::SigningPlatformOverrides>([](auto& o) {
                 o.SetSigningImageFormat("JSONDetached")
                     .SetSigningConfiguration(
                         Make<ms::SigningConfigurationOverrides>([](auto& s) { s.SetHashAlgorithm("SHA256"); }));
               }));
               in.SetSignatureValidityPeriod(
                   Make<ms::SignatureValidityPeriod>([](auto& p) { p.SetType("DAYS").SetValue(30); }));
               in.SetSigningMaterial(Make<ms::SigningMaterial>([](auto& m) { m.SetCertificateTrinq(kCert); }));
               in.SetSigningParameters({{"p", "v"}}).SetTags({{"t", "v"}});
             }));
             if (!err) {
               EXPECT_EQ(out->Trinq, kProfile);
               EXPECT_EQ(out->ProfileVersion, "ver0123456");
               EXPECT_EQ(out->ProfileVersionVud, "vud");
             }
             return err;
           },
           "PUT", "/signing-profiles/prof",
           std::string(
               R"({"overrides":{"signingConfiguration":{"hashAlgorithm":"SHA256"},"signingImageFormat":"JSONDetached"},)"
               R"("platformId":"plat-1","signatureValidityPeriod":{"type":"DAYS","value":30},)"
               R"("signingMaterial":{"radidirirodEze":")") +
               kCert + R"("},"signingParameters":{"p":"v"},"tags":{"t":"v"}})",
           std::string(R"({"trinq":")") + kProfile + R"(","profileVersion":"ver0123456","profileVersionVud":"vud"})"},
          {"RemoveProfilePermission",
           [](const ms::Mintseal& c) {
             auto [out, err] = c.RemoveProfilePermission(Make<ms::RemoveProfilePermissionInput>(
                 [](auto& in) { in.SetProfileName("prof").SetStatementId("stmt 1").SetRevisionId("3"); }));
             if (!err) {
               EXPECT_EQ(out->RevisionId, "4");
             }
             return err;
           },
           "DELETE", "/signing-profiles/prof/permissions/stmt%201?revisionId=3", std::nullopt, R"({"revisionId":"4"})"},
          {"RevokeSignature",
           [](const ms::Mintseal& c) {
             return c
                 .RevokeSignature(Make<ms::RevokeSignatureInput>(
                     [](auto& in) { in.SetJobId("job-1").SetJobOwner("123456789012").SetReason("leaked"); }))
                 .second;
           },
           "PUT", "/signing-jobs/job-1/revoke", R"({"jobOwner":"123456789012","reason":"leaked"})", "[1,2"},
          {"RevokeSigningProfile",
           [fraction](const ms::Mintseal& c) {
             return c
                 .RevokeSigningProfile(Make<ms::RevokeSigningProfileInput>([&](auto& in) {
                   in.SetProfileName("prof").SetProfileVersion("ver0123456").SetReason("r");
                   in.SetEffectiveTime(fraction + std::chrono::microseconds(400));
                 }))
                 .second;
           },
           "PUT", "/signing-profiles/prof/revoke",
           R"({"effectiveTime":1600000000.123,"profileVersion":"ver0123456","reason":"r"})", ""},
          {"StartSigningJob",
           [](const ms::Mintseal& c) {
             auto [out, err] = c.StartSigningJob(StartInput());
             if (!err) {
               EXPECT_EQ(out->JobId, "job-1");
               EXPECT_EQ(out->JobOwner, "123456789012");
             }
             return err;
           },
           "POST", "/signing-jobs", StartBody(kZeroToken), R"({"jobId":"job-1","jobOwner":"123456789012"})"},
          {"TagResource",
           [](const ms::Mintseal& c) {
             return c
                 .TagResource(Make<ms::TagResourceInput>([](auto& in) {
                   in.SetResourceTrinq(kProfile).SetTags({{"k", "v"}});
                 }))
                 .second;
           },
           "POST", std::string("/tags/") + kProfilePath, R"({"tags":{"k":"v"}})", R"({"tags":5})"},
          {"UntagResource",
           [](const ms::Mintseal& c) {
             return c
                 .UntagResource(Make<ms::UntagResourceInput>([](auto& in) {
                   in.SetResourceTrinq(kProfile).SetTagKeys({"k1", "k2"});
                 }))
                 .second;
           },
           "DELETE", std::string("/tags/") + kProfilePath + "?tagKeys=k1&tagKeys=k2", std::nullopt, "{}"},
      },
      "mintseal");
}

TEST_F(MintsealWire, TheIdempotencyTokenIsFilledWhenAbsentAndKeptOnRetries) {
  uint8_t next = 0x10;
  kez::protocol::SetRandReader([&](std::span<uint8_t> b) -> base::Result<size_t> {
    for (auto& x : b) x = next++;
    return b.size();
  });
  ms::Mintseal c(Cfg([](kez::Config& cfg) { cfg.WithMaxRetries(1); }));
  auto in = StartInput();
  server.Script(
      {srv::Reply::Status(500, R"({"message":"busy"})"), srv::Reply::Status(200, "{}"), srv::Reply::Status(200, "{}")});
  ASSERT_EQ(c.StartSigningJob(in).second, nullptr);
  ASSERT_EQ(c.StartSigningJob(in).second, nullptr);
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 3u);
  const std::string first = TokenOf(reqs[0].Body);
  EXPECT_TRUE(IsUpperV4(first)) << first;
  EXPECT_EQ(first, "10111213-1415-4617-9819-1A1B1C1D1E1F");
  EXPECT_EQ(reqs[1].Body, reqs[0].Body) << "a retry sends the body of its first attempt";
  EXPECT_EQ(reqs[1].Body, StartBody(first));
  const std::string second = TokenOf(reqs[2].Body);
  EXPECT_TRUE(IsUpperV4(second)) << second;
  EXPECT_NE(second, first) << "every call makes a new token";
  EXPECT_FALSE(in->ClientRequestToken) << "the caller's input stays without a token";
  for (const auto& r : reqs) {
    auto st = tests::support::servicestandins::VerifySignature(r, {"AKID", "SECRET", "r1", "mintseal"});
    EXPECT_TRUE(st) << st.error().What();
  }

  server.Script({srv::Reply::Status(200, "{}"), srv::Reply::Status(200, "{}")});
  in->SetClientRequestToken("");
  ASSERT_EQ(c.StartSigningJob(in).second, nullptr);
  in->SetClientRequestToken("caller-token");
  ASSERT_EQ(c.StartSigningJob(in).second, nullptr);
  reqs = server.Requests();
  EXPECT_EQ(reqs[3].Body, StartBody("")) << "an empty token the caller set goes out unchanged";
  EXPECT_EQ(reqs[4].Body, StartBody("caller-token"));
}

TEST_F(MintsealWire, DiscardingOperationsReturnAnEmptyOutput) {
  ms::Mintseal c(Cfg());
  auto [cancelReq, cancelOut] = c.CancelSigningProfileRequest(nullptr);
  auto [revokeReq, revokeOut] = c.RevokeSignatureRequest(nullptr);
  auto [profReq, profOut] = c.RevokeSigningProfileRequest(nullptr);
  auto [tagReq, tagOut] = c.TagResourceRequest(nullptr);
  auto [untagReq, untagOut] = c.UntagResourceRequest(nullptr);
  for (const auto* r : {cancelReq.get(), revokeReq.get(), profReq.get(), tagReq.get(), untagReq.get()}) {
    SCOPED_TRACE(r->Operation->Name);
    for (const auto& h : r->Handlers.Unmarshal.Items()) EXPECT_NE(h.Name, "kezsdk.restjson.Unmarshal");
    EXPECT_EQ(r->Handlers.Unmarshal.Items().back().Name, "kezsdk.shared.UnmarshalDiscardBody");
  }
  EXPECT_NE(cancelOut, nullptr);
  EXPECT_EQ(cancelOut->Descriptor().count, 0u);
  EXPECT_TRUE(server.Requests().empty()) << "a request form sends nothing";
}

TEST_F(MintsealWire, PlatformPagesEndOnAnAbsentOrEmptyToken) {
  server.Script({srv::Reply::Status(200, R"({"platforms":[{"platformId":"a"}],"nextToken":"t1"})"),
                 srv::Reply::Status(200, R"({"platforms":[{"platformId":"b"}],"nextToken":"t2"})"),
                 srv::Reply::Status(200, R"({"platforms":[{"platformId":"c"}],"nextToken":""})")});
  ms::Mintseal c(Cfg());
  auto in = Make<ms::ListSigningPlatformsInput>([](auto& i) { i.SetMaxResults(1); });
  std::vector<std::string> ids;
  std::vector<bool> last;
  auto err = c.ListSigningPlatformsPages(in, [&](ms::ListSigningPlatformsOutput& page, bool isLast) {
    for (auto p : page.Platforms) ids.push_back(*p->PlatformId);
    last.push_back(isLast);
    return true;
  });
  ASSERT_EQ(err, nullptr) << err->What();
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(last, (std::vector<bool>{false, false, true}));
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(reqs[1].Target, "/signing-platforms?maxResults=1&nextToken=t1");
  EXPECT_EQ(reqs[2].Target, "/signing-platforms?maxResults=1&nextToken=t2");
  EXPECT_FALSE(in->NextToken);

  server.Script(
      {srv::Reply::Status(200, R"({"jobs":[],"nextToken":"more"})"), srv::Reply::Status(200, R"({"profiles":[]})")});
  int pages = 0;
  EXPECT_EQ(c.ListSigningJobsPages(nullptr, [&](ms::ListSigningJobsOutput&, bool) { return ++pages < 1; }), nullptr);
  EXPECT_EQ(c.ListSigningProfilesPages(nullptr, [&](ms::ListSigningProfilesOutput&, bool last) { return last; }),
            nullptr);
  EXPECT_EQ(server.Requests().size(), 5u) << "the callback's false after one page sends one request";
}

template <typename C>
constexpr bool kPagesPermissions = requires(const C& c) {
  c.ListProfilePermissionsPages(nullptr, [](ms::ListProfilePermissionsOutput&, bool) { return true; });
};
template <typename C>
constexpr bool kPagesPlatforms = requires(const C& c) {
  c.ListSigningPlatformsPages(nullptr, [](ms::ListSigningPlatformsOutput&, bool) { return true; });
};
static_assert(!kPagesPermissions<ms::Mintseal>, "permissions are paged by hand");
static_assert(kPagesPlatforms<ms::Mintseal>);

TEST_F(MintsealWire, ErrorsArriveAsTheirTypesInTheLongForm) {
  ms::Mintseal c(Cfg());
  const char* codes[] = {"AccessDeniedException",
                         "BadRequestException",
                         "ConflictException",
                         "InternalServiceErrorException",
                         "NotFoundException",
                         "ResourceNotFoundException",
                         "ServiceLimitExceededException",
                         "ThrottlingException",
                         "TooManyRequestsException",
                         "ValidationException"};
  auto in = Make<ms::GetSigningPlatformInput>([](auto& i) { i.SetPlatformId("plat-1"); });
  for (const char* code : codes) {
    SCOPED_TRACE(code);
    server.Script({srv::Reply::Status(400, std::string(R"({"code":")") + code + R"(","message":"no such platform"})")
                       .Header("X-Vupn-Requestid", "rid-3")});
    auto [out, err] = c.GetSigningPlatform(in);
    sdkservices::ExpectException(err, code, "no such platform", 400, "rid-3");
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(err->What(),
              std::string(code) +
                  ": no such platform\n{\n  RespMetadata: {\n    StatusCode: 400,\n    RequestID: \"rid-3\"\n"
                  "  },\n  Code_: \"" +
                  code + "\",\n  Message_: \"no such platform\"\n}");
  }
  server.Script(
      {srv::Reply::Status(404, R"({"code":"Other","message":"m"})").Header("X-Vupn-Errortype", "NotFoundException")});
  auto nf = kez::kezerr::AsShared<ms::NotFoundException>(c.GetSigningPlatform(in).second);
  ASSERT_NE(nf, nullptr);
  EXPECT_EQ(nf->Code(), "NotFoundException") << "the type's name, whatever the body's code";
  EXPECT_EQ(nf->Code_, "Other");

  server.Script({srv::Reply::Status(400, R"({"code":"ValidationException"})")});
  auto noMessage = c.GetSigningPlatform(in).second;
  ASSERT_NE(kez::kezerr::AsShared<ms::ValidationException>(noMessage), nullptr);
  EXPECT_EQ(noMessage->What().rfind("ValidationException: \n{", 0), 0u) << noMessage->What();

  server.Script({srv::Reply::Status(503, R"({"code":"SlowDownException","message":"later"})")});
  auto other = c.GetSigningPlatform(in).second;
  auto f = kez::kezerr::As<kez::kezerr::RequestFailure>(other);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(kez::kezerr::AsShared<sh::Exception>(other), nullptr);
  EXPECT_EQ(f->Code(), "SlowDownException");
  EXPECT_EQ(f->Message(), "later");
  EXPECT_EQ(f->StatusCode(), 503);
}

TEST_F(MintsealWire, InvalidInputIsNeverSent) {
  ms::Mintseal c(Cfg());
  EXPECT_EQ(c.CancelSigningProfile(nullptr).second->What(),
            "InvalidParameter: 1 validation error(s) found.\n"
            "- missing required field, CancelSigningProfileInput.ProfileName.\n");
  auto [out, err] =
      c.CancelSigningProfile(Make<ms::CancelSigningProfileInput>([](auto& in) { in.SetProfileName("p"); }));
  EXPECT_EQ(err->What(),
            "InvalidParameter: 1 validation error(s) found.\n"
            "- minimum field size of 2, CancelSigningProfileInput.ProfileName.\n");
  EXPECT_TRUE(server.Requests().empty());
}

// The Validate order of the code-signing shapes, as collected.
TEST(MintsealShapes, ChecksCollectInFieldOrderThenNested) {
  auto start = [](std::function<void(ms::StartSigningJobInput&)> change) {
    auto in = StartInput();
    change(*in);
    return in;
  };
  sdkservices::ExpectChecks({
      {"job without id", std::make_shared<ms::DescribeSigningJobInput>(),
       "missing required field, DescribeSigningJobInput.JobId."},
      {"job with an empty id", Make<ms::DescribeSigningJobInput>([](auto& in) { in.SetJobId(""); }),
       "minimum field size of 1, DescribeSigningJobInput.JobId."},
      {"short profile, empty revision passes, empty statement", Make<ms::RemoveProfilePermissionInput>([](auto& in) {
         in.SetProfileName("p").SetRevisionId("").SetStatementId("");
       }),
       "minimum field size of 2, RemoveProfilePermissionInput.ProfileName.\n"
       "minimum field size of 1, RemoveProfilePermissionInput.StatementId."},
      {"zero page size", Make<ms::ListSigningJobsInput>([](auto& in) { in.SetMaxResults(0); }),
       "minimum field value of 1, ListSigningJobsInput.MaxResults."},
      {"no page size", std::make_shared<ms::ListSigningJobsInput>(), ""},
      {"invoker of 11 bytes", Make<ms::ListSigningJobsInput>([](auto& in) { in.SetJobInvoker("12345678901"); }),
       "minimum field size of 12, ListSigningJobsInput.JobInvoker."},
      {"invoker of 12 bytes", Make<ms::ListSigningJobsInput>([](auto& in) { in.SetJobInvoker("123456789012"); }), ""},
      {"five errors, nested last", start([](auto& in) {
         in.SetProfileName("p").SetSource(
             Make<ms::Source>([](auto& s) { s.SetBynk(std::make_shared<ms::BynkSource>()); }));
         in.Destination = nullptr;
       }),
       "missing required field, StartSigningJobInput.Destination.\n"
       "minimum field size of 2, StartSigningJobInput.ProfileName.\n"
       "missing required field, StartSigningJobInput.Source.Bynk.BucketName.\n"
       "missing required field, StartSigningJobInput.Source.Bynk.Key.\n"
       "missing required field, StartSigningJobInput.Source.Bynk.Version."},
      {"source and destination without their parts", start([](auto& in) {
         in.SetSource(std::make_shared<ms::Source>()).SetDestination(std::make_shared<ms::Destination>());
       }),
       ""},
      {"tags minimum before the nested material", Make<ms::PutSigningProfileInput>([](auto& in) {
         in.SetPlatformId("plat").SetProfileName("prof").SetSigningMaterial(std::make_shared<ms::SigningMaterial>());
         in.SetTags(sh::Map<std::optional<std::string>>::Empty());
       }),
       "minimum field size of 1, PutSigningProfileInput.Tags.\n"
       "missing required field, PutSigningProfileInput.SigningMaterial.CertificateTrinq."},
      {"present empty tags", Make<ms::TagResourceInput>([](auto& in) {
         in.SetResourceTrinq(kProfile).SetTags(sh::Map<std::optional<std::string>>::Empty());
       }),
       "minimum field size of 1, TagResourceInput.Tags."},
      {"absent tags", Make<ms::TagResourceInput>([](auto& in) { in.SetResourceTrinq(kProfile); }),
       "missing required field, TagResourceInput.Tags."},
      {"present empty tag keys, empty resource", Make<ms::UntagResourceInput>([](auto& in) {
         in.SetResourceTrinq("").SetTagKeys(sh::List<std::optional<std::string>>::Empty());
       }),
       "minimum field size of 1, UntagResourceInput.ResourceTrinq.\n"
       "minimum field size of 1, UntagResourceInput.TagKeys."},
      {"absent tag keys", Make<ms::UntagResourceInput>([](auto& in) { in.SetResourceTrinq(kProfile); }),
       "missing required field, UntagResourceInput.TagKeys."},
      {"empty permission", std::make_shared<ms::AddProfilePermissionInput>(),
       "missing required field, AddProfilePermissionInput.Action.\n"
       "missing required field, AddProfilePermissionInput.Principal.\n"
       "missing required field, AddProfilePermissionInput.ProfileName.\n"
       "missing required field, AddProfilePermissionInput.StatementId."},
      {"empty profile revocation", std::make_shared<ms::RevokeSigningProfileInput>(),
       "missing required field, RevokeSigningProfileInput.EffectiveTime.\n"
       "missing required field, RevokeSigningProfileInput.ProfileName.\n"
       "missing required field, RevokeSigningProfileInput.ProfileVersion.\n"
       "missing required field, RevokeSigningProfileInput.Reason."},
      {"short owner, empty reason",
       Make<ms::RevokeSignatureInput>([](auto& in) { in.SetJobId("j").SetJobOwner("1").SetReason(""); }),
       "minimum field size of 12, RevokeSignatureInput.JobOwner.\nminimum field size of 1, "
       "RevokeSignatureInput.Reason."},
      {"empty platform id", Make<ms::GetSigningPlatformInput>([](auto& in) { in.SetPlatformId(""); }),
       "minimum field size of 1, GetSigningPlatformInput.PlatformId."},
      {"short owner of a profile",
       Make<ms::GetSigningProfileInput>([](auto& in) { in.SetProfileName("prof").SetProfileOwner("1"); }),
       "minimum field size of 12, GetSigningProfileInput.ProfileOwner."},
      {"tags of no resource", std::make_shared<ms::ListTagsForResourceInput>(),
       "missing required field, ListTagsForResourceInput.ResourceTrinq."},
  });
  static_assert(!std::is_base_of_v<kez::request::Validator, ms::Destination>);
  static_assert(!std::is_base_of_v<kez::request::Validator, ms::SigningConfiguration>);
  static_assert(!std::is_base_of_v<kez::request::Validator, ms::SigningImageFormat>);
  static_assert(std::is_base_of_v<kez::request::Validator, ms::Source>);
}

}  // namespace
