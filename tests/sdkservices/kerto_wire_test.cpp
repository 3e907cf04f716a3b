// The certificate client on the wire against a loopback stand-in: each of its
// operations as a signed JSON-RPC call to "/" naming its target, the bodies
// exactly as received and the answers decoded, the discarded bodies, the
// certificate pages, the sixteen typed errors, the validation waiter driven
// with a recording sleeper, the input checks and the printed forms.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kez-sdk/service/kerto/kerto.h"
#include "tests/sdkgen/wire_fixture.h"
#include "tests/sdkservices/service_checks.h"
#include "tests/support/servicestandins/signature_check.h"

namespace {

using namespace std::chrono_literals;
namespace sh = kez::protocol::shape;
namespace srv = tests::support::scriptedhttp;
using sdkgentest::Wire;
using sdkservices::Make;

const char* kCert = "trinq:kez:kerto:r1:123456789012:certificate/c-0001";

std::shared_ptr<kerto::Tag> Tag(std::string key, std::optional<std::string> value = std::nullopt) {
  return Make<kerto::Tag>([&](auto& t) {
    t.SetKey(key);
    t.Value = value;
  });
}

std::shared_ptr<std::string> Bytes(std::string s) { return std::make_shared<std::string>(std::move(s)); }

class KertoWire : public Wire {
 protected:
  void ExpectCall(const srv::RecordedRequest& r, const std::string& op) {
    EXPECT_EQ(r.Method, "POST");
    EXPECT_EQ(r.Target, "/");
    EXPECT_EQ(r.Header("X-Vup-Target"), "Kertolis." + op);
    EXPECT_EQ(r.Header("Content-Type"), "application/x-vup-json-1.1");
    auto st = tests::support::servicestandins::VerifySignature(r, {"AKID", "SECRET", "r1", "kerto"});
    EXPECT_TRUE(st) << st.error().What();
  }
};

TEST_F(KertoWire, EveryOperationIsExactOnTheWire) {
  const std::string trinq = std::string(R"("CertificateTrinq":")") + kCert + R"(")";
  struct Case {
    std::string op;
    std::function<kez::kezerr::Err(const kerto::Kerto&)> call;  // checks the decoded answer itself
    std::string body, answer;
  };
  const Case cases[] = {
      {"AddTagsToCertificate",
       [](const kerto::Kerto& c) {
         return c
             .AddTagsToCertificate(Make<kerto::AddTagsToCertificateInput>([](auto& in) {
               in.SetCertificateTrinq(kCert).SetTags({Tag("k", "v"), Tag("k2")});
             }))
             .second;
       },
       "{" + trinq + R"(,"Tags":[{"Key":"k","Value":"v"},{"Key":"k2"}]})", R"({"Tags":"odd"})"},
      {"DeleteCertificate",
       [](const kerto::Kerto& c) {
         return c
             .DeleteCertificate(Make<kerto::DeleteCertificateInput>([](auto& in) { in.SetCertificateTrinq(kCert); }))
             .second;
       },
       "{" + trinq + "}", "garbage"},
      {"DescribeCertificate",
       [](const kerto::Kerto& c) {
         auto [out, err] = c.DescribeCertificate(
             Make<kerto::DescribeCertificateInput>([](auto& in) { in.SetCertificateTrinq(kCert); }));
         if (!err) {
           auto d = out->Certificate;
           EXPECT_EQ(d->DomainValidationOptions[0]->ResourceRecord->Value, "v.acm");
           EXPECT_EQ(d->DomainValidationOptions[0]->ValidationEmails[1], "b@example");
           EXPECT_EQ(d->ExtendedKeyUsages[0]->OID, "1.3.6.1.5.5.7.3.3");
           EXPECT_EQ(d->KeyUsages[0]->Name, "DIGITAL_SIGNATURE");
           EXPECT_EQ(d->NotAfter, sh::TimePoint(1700000000500ms));
           EXPECT_EQ(d->Options->CertificateTransparencyLoggingPreference, "ENABLED");
           EXPECT_FALSE(d->RenewalSummary->UpdatedAt) << "answers are taken as they come";
           EXPECT_EQ(d->CertificateTrinq, "short");
           EXPECT_EQ(d->InUseBy.size(), 0u);
           EXPECT_TRUE(d->InUseBy.Present());
         }
         return err;
       },
       "{" + trinq + "}",
       R"({"Certificate":{"CertificateTrinq":"short","DomainValidationOptions":[{"DomainName":"d.example",)"
       R"("ResourceRecord":{"Name":"n","Type":"CNAME","Value":"v.acm"},"ValidationEmails":["a@example","b@example"]}],)"
       R"("ExtendedKeyUsages":[{"Name":"CODE_SIGNING","OID":"1.3.6.1.5.5.7.3.3"}],"InUseBy":[],)"
       R"("KeyUsages":[{"Name":"DIGITAL_SIGNATURE"}],"NotAfter":1700000000.5,)"
       R"("Options":{"CertificateTransparencyLoggingPreference":"ENABLED"},"RenewalSummary":{"RenewalStatus":"PENDING"}}})"},
      {"ExportCertificate",
       [](const kerto::Kerto& c) {
         auto [out, err] = c.ExportCertificate(Make<kerto::ExportCertificateInput>(
             [](auto& in) { in.SetCertificateTrinq(kCert).SetPassphrase(Bytes("pass")); }));
         if (!err) {
           EXPECT_EQ(out->PrivateKey, "KEY");
           EXPECT_EQ(out->CertificateChain, "CHAIN");
         }
         return err;
       },
       "{" + trinq + R"(,"Passphrase":"cGFzcw=="})",
       R"({"Certificate":"CERT","CertificateChain":"CHAIN","PrivateKey":"KEY"})"},
      {"GetAccountConfiguration",
       [](const kerto::Kerto& c) {
         auto [out, err] = c.GetAccountConfiguration(nullptr);
         if (!err) {
           EXPECT_EQ(out->ExpiryEvents->DaysBeforeExpiry, 30);
         }
         return err;
       },
       "{}", R"({"ExpiryEvents":{"DaysBeforeExpiry":30}})"},
      {"GetCertificate",
       [](const kerto::Kerto& c) {
         auto [out, err] =
             c.GetCertificate(Make<kerto::GetCertificateInput>([](auto& in) { in.SetCertificateTrinq(kCert); }));
         if (!err) {
           EXPECT_EQ(out->Certificate, "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n");
           EXPECT_FALSE(out->CertificateChain);
         }
         return err;
       },
       "{" + trinq + "}",
       R"({"Certificate":"-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n","CertificateChain":null})"},
      {"ImportCertificate",
       [](const kerto::Kerto& c) {
         auto [out, err] = c.ImportCertificate(Make<kerto::ImportCertificateInput>([](auto& in) {
           in.SetCertificate(Bytes("cert")).SetCertificateChain(Bytes("chain")).SetPrivateKey(Bytes("key"));
           in.SetTags({Tag("k")});
         }));
         if (!err) {
           EXPECT_EQ(out->CertificateTrinq, kCert);
         }
         return err;
       },
       R"({"Certificate":"Y2VydA==","CertificateChain":"Y2hhaW4=","PrivateKey":"a2V5","Tags":[{"Key":"k"}]})",
       std::string(R"({"CertificateTrinq":")") + kCert + R"("})"},
      {"ListCertificates",
       [](const kerto::Kerto& c) {
         auto [out, err] = c.ListCertificates(Make<kerto::ListCertificatesInput>([](auto& in) {
           in.SetCertificateStatuses({"ISSUED"}).SetMaxItems(10).SetSortBy("CREATED_AT").SetSortOrder("DESCENDING");
           in.SetIncludes(Make<kerto::Filters>([](auto& f) {
             f.SetExtendedKeyUsage({"CODE_SIGNING"}).SetKeyTypes({"EC_prime256v1"}).SetKeyUsage({"DIGITAL_SIGNATURE"});
           }));
         }));
         if (!err) {
           auto s = out->CertificateSummaryList[0];
           EXPECT_EQ(s->InUse, true);
           EXPECT_EQ(s->KeyUsages[0], "DIGITAL_SIGNATURE");
           EXPECT_EQ(s->CreatedAt, sh::TimePoint(1700000000001ms));
         }
         return err;
       },
       R"({"CertificateStatuses":["ISSUED"],"Includes":{"extendedKeyUsage":["CODE_SIGNING"],"keyTypes":["EC_prime256v1"],)"
       R"("keyUsage":["DIGITAL_SIGNATURE"]},"MaxItems":10,"SortBy":"CREATED_AT","SortOrder":"DESCENDING"})",
       R"({"CertificateSummaryList":[{"InUse":true,"KeyUsages":["DIGITAL_SIGNATURE"],"CreatedAt":1700000000.0019}]})"},
      {"ListTagsForCertificate",
       [](const kerto::Kerto& c) {
         auto [out, err] = c.ListTagsForCertificate(
             Make<kerto::ListTagsForCertificateInput>([](auto& in) { in.SetCertificateTrinq(kCert); }));
         if (!err) {
           EXPECT_EQ(out->Tags[0]->Value, "v");
         }
         return err;
       },
       "{" + trinq + "}", R"({"Tags":[{"Key":"k","Value":"v"}]})"},
      {"PutAccountConfiguration",
       [](const kerto::Kerto& c) {
         return c
             .PutAccountConfiguration(Make<kerto::PutAccountConfigurationInput>([](auto& in) {
               in.SetIdempotencyToken("tok").SetExpiryEvents(
                   Make<kerto::ExpiryEventsConfiguration>([](auto& e) { e.SetDaysBeforeExpiry(45); }));
             }))
             .second;
       },
       R"({"ExpiryEvents":{"DaysBeforeExpiry":45},"IdempotencyToken":"tok"})", "{"},
      {"RemoveTagsFromCertificate",
       [](const kerto::Kerto& c) {
         return c
             .RemoveTagsFromCertificate(Make<kerto::RemoveTagsFromCertificateInput>(
                 [](auto& in) { in.SetCertificateTrinq(kCert).SetTags({Tag("k", "")}); }))
             .second;
       },
       "{" + trinq + R"(,"Tags":[{"Key":"k","Value":""}]})", ""},
      {"RenewCertificate",
       [](const kerto::Kerto& c) {
         return c.RenewCertificate(Make<kerto::RenewCertificateInput>([](auto& in) { in.SetCertificateTrinq(kCert); }))
             .second;
       },
       "{" + trinq + "}", "{}"},
      {"RequestCertificate",
       [](const kerto::Kerto& c) {
         auto [out, err] = c.RequestCertificate(Make<kerto::RequestCertificateInput>([](auto& in) {
           in.SetCertificateAuthorityVud("trinq:kez:pca:r1:1:ca/a").SetDomainName("device.example");
           in.SetDomainValidationOptions({Make<kerto::DomainValidationOption>(
               [](auto& o) { o.SetDomainName("device.example").SetValidationDomain("example"); })});
           in.SetIdempotencyToken("t1").SetKeyAlgorithm("EC_prime256v1").SetSubjectAlternativeNames({"a.example"});
           in.SetOptions(Make<kerto::CertificateOptions>(
               [](auto& o) { o.SetCertificateTransparencyLoggingPreference("DISABLED"); }));
           in.SetTags({Tag("k", "v")}).SetValidationMethod("DNS");
         }));
         if (!err) {
           EXPECT_EQ(out->CertificateTrinq, kCert);
         }
         return err;
       },
       R"({"CertificateAuthorityVud":"trinq:kez:pca:r1:1:ca/a","DomainName":"device.example",)"
       R"("DomainValidationOptions":[{"DomainName":"device.example","ValidationDomain":"example"}],)"
       R"("IdempotencyToken":"t1","KeyAlgorithm":"EC_prime256v1",)"
       R"("Options":{"CertificateTransparencyLoggingPreference":"DISABLED"},"SubjectAlternativeNames":["a.example"],)"
       R"("Tags":[{"Key":"k","Value":"v"}],"ValidationMethod":"DNS"})",
       std::string(R"({"CertificateTrinq":")") + kCert + R"("})"},
      {"ResendValidationEmail",
       [](const kerto::Kerto& c) {
         return c
             .ResendValidationEmail(Make<kerto::ResendValidationEmailInput>([](auto& in) {
               in.SetCertificateTrinq(kCert).SetDomain("device.example").SetValidationDomain("example");
             }))
             .second;
       },
       "{" + trinq + R"(,"Domain":"device.example","ValidationDomain":"example"})", "{}"},
      {"UpdateCertificateOptions",
       [](const kerto::Kerto& c) {
         return c
             .UpdateCertificateOptions(Make<kerto::UpdateCertificateOptionsInput>([](auto& in) {
               in.SetCertificateTrinq(kCert).SetOptions(std::make_shared<kerto::CertificateOptions>());
             }))
             .second;
       },
       "{" + trinq + R"(,"Options":{}})", "{}"},
  };
  kerto::Kerto c(Cfg());
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& tc = cases[i];
    SCOPED_TRACE(tc.op);
    server.Script({srv::Reply::Status(200, tc.answer).Header("X-Vupn-Requestid", "rid")});
    auto err = tc.call(c);
    ASSERT_EQ(err, nullptr) << err->What();
    auto r = server.Requests().at(i);
    ExpectCall(r, tc.op);
    EXPECT_EQ(r.Body, tc.body);
  }
}

TEST_F(KertoWire, TheDiscardingOperationsAndTheSystemsOwnCall) {
  kerto::Kerto c(Cfg());
  std::vector<std::unique_ptr<kez::request::Request>> reqs;
  reqs.push_back(c.AddTagsToCertificateRequest(nullptr).first);
  reqs.push_back(c.DeleteCertificateRequest(nullptr).first);
  reqs.push_back(c.PutAccountConfigurationRequest(nullptr).first);
  reqs.push_back(c.RemoveTagsFromCertificateRequest(nullptr).first);
  reqs.push_back(c.RenewCertificateRequest(nullptr).first);
  reqs.push_back(c.ResendValidationEmailRequest(nullptr).first);
  reqs.push_back(c.UpdateCertificateOptionsRequest(nullptr).first);
  for (const auto& r : reqs) {
    SCOPED_TRACE(r->Operation->Name);
    for (const auto& h : r->Handlers.Unmarshal.Items()) EXPECT_NE(h.Name, "kezsdk.jsonrpc.Unmarshal");
  }
  // The test-suite program's way: make the request, send it, read the certificate.
  server.Script({srv::Reply::Status(200, R"({"Certificate":"PEM"})")});
  auto [req, out] =
      c.GetCertificateRequest(Make<kerto::GetCertificateInput>([](auto& in) { in.SetCertificateTrinq(kCert); }));
  EXPECT_TRUE(server.Requests().empty()) << "the request form sends nothing";
  ASSERT_EQ(req->Send(), nullptr);
  EXPECT_EQ(out->Certificate, "PEM");
  ExpectCall(server.Requests().at(0), "GetCertificate");
}

TEST_F(KertoWire, AnswersAreReadByExactKeysToTheMillisecond) {
  kerto::Kerto c(Cfg());
  auto in = Make<kerto::GetCertificateInput>([](auto& i) { i.SetCertificateTrinq(kCert); });
  server.Script({srv::Reply::Status(200, R"({"certificate":"x","Certificate":"y"})"), srv::Reply::Status(200, ""),
                 srv::Reply::Status(200, R"({"Certificate":{"x":1}})")});
  EXPECT_EQ(c.GetCertificate(in).first->Certificate, "y") << "a key differing in letter case fills nothing";
  auto [empty, err] = c.GetCertificate(in);
  ASSERT_EQ(err, nullptr);
  EXPECT_FALSE(empty->Certificate);
  EXPECT_FALSE(empty->CertificateChain);
  auto [bad, badErr] = c.GetCertificate(in);
  EXPECT_EQ(kez::kezerr::CodeOf(badErr), "SerializationError");
  EXPECT_EQ(kez::kezerr::As<kez::kezerr::Error>(badErr)->Message(), "failed decoding JSON RPC response");
}

TEST_F(KertoWire, CertificatePagesCarryTheLimitAndTheToken) {
  server.Script({srv::Reply::Status(200, R"({"CertificateSummaryList":[{"DomainName":"a"}],"NextToken":"t1"})"),
                 srv::Reply::Status(200, R"({"CertificateSummaryList":[{"DomainName":"b"}],"NextToken":"t2"})"),
                 srv::Reply::Status(200, R"({"CertificateSummaryList":[{"DomainName":"c"}],"NextToken":""})")});
  kerto::Kerto c(Cfg());
  auto in = Make<kerto::ListCertificatesInput>([](auto& i) { i.SetMaxItems(1).SetSortOrder("ASCENDING"); });
  std::vector<std::string> names;
  std::vector<bool> last;
  auto err = c.ListCertificatesPages(in, [&](kerto::ListCertificatesOutput& page, bool isLast) {
    for (auto s : page.CertificateSummaryList) names.push_back(*s->DomainName);
    last.push_back(isLast);
    return true;
  });
  ASSERT_EQ(err, nullptr) << err->What();
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(last, (std::vector<bool>{false, false, true}));
  EXPECT_FALSE(in->NextToken);
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(reqs[0].Body, R"({"MaxItems":1,"SortOrder":"ASCENDING"})");
  EXPECT_EQ(reqs[1].Body, R"({"MaxItems":1,"NextToken":"t1","SortOrder":"ASCENDING"})");
  EXPECT_EQ(reqs[2].Body, R"({"MaxItems":1,"NextToken":"t2","SortOrder":"ASCENDING"})");
  for (const auto& r : reqs) ExpectCall(r, "ListCertificates");

  server.Script({srv::Reply::Status(200, R"({"NextToken":"t1"})")});
  int pages = 0;
  EXPECT_EQ(c.ListCertificatesPagesWithContext(kez::platform::Context::Background(), nullptr,
                                               [&](kerto::ListCertificatesOutput&, bool) { return ++pages < 1; }),
            nullptr);
  EXPECT_EQ(server.Requests().size(), 4u);
}

TEST_F(KertoWire, ErrorsArriveAsTheirTypesInTheShortForm) {
  kerto::Kerto c(Cfg());
  const char* codes[] = {"AccessDeniedException",
                         "ConflictException",
                         "InvalidArgsException",
                         "IndidorEzoException",
                         "InvalidDomainValidationOptionsException",
                         "InvalidParameterException",
                         "InvalidStateException",
                         "InvalidTagException",
                         "LimitExceededException",
                         "RequestInProgressException",
                         "ResourceInUseException",
                         "ResourceNotFoundException",
                         "TagPolicyException",
                         "ThrottlingException",
                         "TooManyTagsException",
                         "ValidationException"};
  auto in = Make<kerto::GetCertificateInput>([](auto& i) { i.SetCertificateTrinq(kCert); });
  for (const char* code : codes) {
    for (const char* key : {"message", "Message"}) {
      SCOPED_TRACE(std::string(code) + " " + key);
      server.Script({srv::Reply::Status(400, std::string(R"({"__type":"com.kez.kertolis#)") + code + R"(",")" + key +
                                                 R"(":"not now"})")
                         .Header("X-Vupn-Requestid", "rid-4")});
      auto [out, err] = c.GetCertificate(in);
      sdkservices::ExpectException(err, code, "not now", 400, "rid-4");
      ASSERT_NE(err, nullptr);
      EXPECT_EQ(err->What(), std::string(code) + ": not now");
    }
  }
  server.Script({srv::Reply::Status(400, R"({"__type":"AccessDeniedException","message":"no"})")});
  EXPECT_NE(kez::kezerr::AsShared<kerto::AccessDeniedException>(c.GetCertificate(in).second), nullptr)
      << "a type without '#' is the code itself";

  server.Script({srv::Reply::Status(400, R"({"__type":"com.kez#accessDeniedException","message":"no"})")});
  auto [out, err] = c.GetCertificate(in);
  auto f = kez::kezerr::As<kez::kezerr::RequestFailure>(err);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(kez::kezerr::AsShared<sh::Exception>(err), nullptr) << "codes are matched exactly";
  EXPECT_EQ(f->Code(), "accessDeniedException");
  EXPECT_EQ(f->Message(), "no");
  EXPECT_EQ(f->StatusCode(), 400);

  // The client has no query-compatible codes, so that header is not read.
  server.Script({srv::Reply::Status(400, R"({"__type":"com.kez#Mystery","message":"m"})")
                     .Header("x-vupn-query-error", "QueryCode;Sender")});
  EXPECT_EQ(kez::kezerr::CodeOf(c.GetCertificate(in).second), "Mystery");
}

TEST_F(KertoWire, TheValidationWaiter) {
  kerto::Kerto c(Cfg());
  auto cert = Make<kerto::DescribeCertificateInput>([](auto& in) { in.SetCertificateTrinq(kCert); });
  auto detail = [](const std::vector<std::string>& statuses, const std::string& status) {
    std::string v;
    for (const auto& s : statuses)
      v += (v.empty() ? "" : ",") + std::string(R"({"DomainName":"d","ValidationStatus":")") + s + "\"}";
    return srv::Reply::Status(
        200, R"({"Certificate":{"Status":")" + status + R"(","DomainValidationOptions":[)" + v + "]}}");
  };
  auto coded = [](const std::string& code) {
    return srv::Reply::Status(400, R"({"__type":")" + code + R"(","message":"m"})");
  };
  const std::string failed = "ResourceNotReady: failed waiting for successful resource state";
  sdkservices::ExpectWaits(
      server, sleeps,
      {
          {"all validated ends at once, even when failed", {detail({"SUCCESS", "SUCCESS"}, "FAILED")}, "", 0, ""},
          {"a pending validation does not stop the failed status",
           {detail({"PENDING_VALIDATION", "SUCCESS"}, "FAILED")}, failed, 0, ""},
          {"pending, then validated",
           {detail({"PENDING_VALIDATION"}, "PENDING_VALIDATION"), detail({"SUCCESS"}, "ISSUED")}, "", 1, ""},
          {"a missing certificate ends at once with its error as the cause", {coded("ResourceNotFoundException")},
           failed, 0, "ResourceNotFoundException"},
          {"other errors keep it waiting",
           {coded("AccessDeniedException"), coded("ThrottlingException"), detail({"SUCCESS"}, "ISSUED")}, "", 2, ""},
      },
      60s, [&] { return c.WaitUntilCertificateValidated(cert); },
      [&](const srv::RecordedRequest& r) {
        ExpectCall(r, "DescribeCertificate");
        EXPECT_EQ(r.Body, std::string(R"({"CertificateTrinq":")") + kCert + R"("})");
      });

  sleeps.clear();
  server.SetDefault(detail({}, "ISSUED"));
  size_t before = server.Requests().size();
  auto err = c.WaitUntilCertificateValidated(cert);
  EXPECT_EQ(sdkservices::CodedText(err), "ResourceNotReady: exceeded wait attempts");
  EXPECT_EQ(kez::kezerr::As<kez::kezerr::Error>(err)->OrigErr(), nullptr);
  EXPECT_EQ(server.Requests().size() - before, 40u);
  EXPECT_EQ(sleeps, std::vector<std::chrono::nanoseconds>(39, 60s)) << "2,340 seconds of pauses in all";

  sleeps.clear();
  before = server.Requests().size();
  err = c.WaitUntilCertificateValidatedWithContext(kez::platform::Context::Background(), nullptr, {});
  EXPECT_EQ(sdkservices::CodedText(err), "ResourceNotReady: exceeded wait attempts") << "an empty input fails its check every time";
  EXPECT_EQ(server.Requests().size(), before);
  EXPECT_EQ(sleeps.size(), 39u);
}

// The Validate order of the certificate shapes, as collected.
TEST(KertoShapes, ChecksCollectInFieldOrderThenNested) {
  sdkservices::ExpectChecks({
      {"trinq of 19 bytes",
       Make<kerto::GetCertificateInput>([](auto& in) { in.SetCertificateTrinq(std::string(19, 't')); }),
       "minimum field size of 20, GetCertificateInput.CertificateTrinq."},
      {"trinq of 20 bytes",
       Make<kerto::GetCertificateInput>([](auto& in) { in.SetCertificateTrinq(std::string(20, 't')); }), ""},
      {"no tags", Make<kerto::AddTagsToCertificateInput>([](auto& in) { in.SetCertificateTrinq(kCert); }),
       "missing required field, AddTagsToCertificateInput.Tags."},
      {"present empty tags", Make<kerto::AddTagsToCertificateInput>([](auto& in) {
         in.SetCertificateTrinq(kCert).SetTags(sh::List<sh::Ref<kerto::Tag>>::Empty());
       }),
       "minimum field size of 1, AddTagsToCertificateInput.Tags."},
      {"second tag with an empty key, absent tag skipped", Make<kerto::AddTagsToCertificateInput>([](auto& in) {
         sh::List<sh::Ref<kerto::Tag>> tags;
         tags.push_back(Tag("k"));
         tags.push_back(Tag(""));
         tags.push_back(nullptr);
         tags.push_back(Tag("k3", ""));
         in.SetCertificateTrinq(kCert).SetTags(tags);
       }),
       "minimum field size of 1, AddTagsToCertificateInput.Tags[1].Key."},
      {"three-byte passphrase",
       Make<kerto::ExportCertificateInput>([](auto& in) { in.SetCertificateTrinq(kCert).SetPassphrase(Bytes("abc")); }),
       "minimum field size of 4, ExportCertificateInput.Passphrase."},
      {"empty passphrase",
       Make<kerto::ExportCertificateInput>([](auto& in) { in.SetCertificateTrinq(kCert).SetPassphrase(Bytes("")); }),
       "minimum field size of 4, ExportCertificateInput.Passphrase."},
      {"no token, days below one nested", Make<kerto::PutAccountConfigurationInput>([](auto& in) {
         in.SetExpiryEvents(Make<kerto::ExpiryEventsConfiguration>([](auto& e) { e.SetDaysBeforeExpiry(0); }));
       }),
       "missing required field, PutAccountConfigurationInput.IdempotencyToken.\n"
       "minimum field value of 1, PutAccountConfigurationInput.ExpiryEvents.DaysBeforeExpiry."},
      {"zero items", Make<kerto::ListCertificatesInput>([](auto& in) { in.SetMaxItems(0); }),
       "minimum field value of 1, ListCertificatesInput.MaxItems."},
      {"present empty token", Make<kerto::ListCertificatesInput>([](auto& in) { in.SetNextToken(""); }),
       "minimum field size of 1, ListCertificatesInput.NextToken."},
      {"nothing set", std::make_shared<kerto::ListCertificatesInput>(), ""},
      {"domain name only", Make<kerto::RequestCertificateInput>([](auto& in) { in.SetDomainName("d.example"); }), ""},
      {"three errors in order", Make<kerto::RequestCertificateInput>([](auto& in) {
         in.SetSubjectAlternativeNames(sh::List<std::optional<std::string>>::Empty());
         in.SetDomainValidationOptions(
             {Make<kerto::DomainValidationOption>([](auto& o) { o.SetDomainName("d.example"); })});
       }),
       "missing required field, RequestCertificateInput.DomainName.\n"
       "minimum field size of 1, RequestCertificateInput.SubjectAlternativeNames.\n"
       "missing required field, RequestCertificateInput.DomainValidationOptions[0].ValidationDomain."},
      {"options present but empty", Make<kerto::UpdateCertificateOptionsInput>([](auto& in) {
         in.SetCertificateTrinq(kCert).SetOptions(std::make_shared<kerto::CertificateOptions>());
       }),
       ""},
      {"options absent", Make<kerto::UpdateCertificateOptionsInput>([](auto& in) { in.SetCertificateTrinq(kCert); }),
       "missing required field, UpdateCertificateOptionsInput.Options."},
      {"any enumeration text passes", Make<kerto::RequestCertificateInput>([](auto& in) {
         in.SetDomainName("d").SetKeyAlgorithm("no such algorithm").SetValidationMethod("?");
       }),
       ""},
      {"an import without its parts",
       Make<kerto::ImportCertificateInput>([](auto& in) { in.SetCertificateChain(Bytes("")).SetTags({Tag("")}); }),
       "missing required field, ImportCertificateInput.Certificate.\n"
       "minimum field size of 1, ImportCertificateInput.CertificateChain.\n"
       "missing required field, ImportCertificateInput.PrivateKey.\n"
       "minimum field size of 1, ImportCertificateInput.Tags[0].Key."},
      {"a resend without its domains",
       Make<kerto::ResendValidationEmailInput>([](auto& in) { in.SetCertificateTrinq(kCert).SetDomain(""); }),
       "minimum field size of 1, ResendValidationEmailInput.Domain.\n"
       "missing required field, ResendValidationEmailInput.ValidationDomain."},
  });
  static_assert(!std::is_base_of_v<kez::request::Validator, kerto::GetAccountConfigurationInput>);
  static_assert(!std::is_base_of_v<kez::request::Validator, kerto::CertificateDetail>);
  static_assert(!std::is_base_of_v<kez::request::Validator, kerto::RenewalSummary>);
  static_assert(!std::is_base_of_v<kez::request::Validator, kerto::Filters>);
}

TEST_F(KertoWire, InvalidInputIsNeverSent) {
  kerto::Kerto c(Cfg());
  auto in = Make<kerto::ImportCertificateInput>([](auto& i) { i.SetCertificate(Bytes("c")); });
  auto [out, err] = c.ImportCertificate(in);
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->What(),
            "InvalidParameter: 1 validation error(s) found.\n"
            "- missing required field, ImportCertificateInput.PrivateKey.\n");
  EXPECT_FALSE(in->PrivateKey) << "the input is left as it was";
  EXPECT_TRUE(server.Requests().empty());
}

TEST(KertoShapes, SecretsAndBytesPrintWithoutTheirContent) {
  kerto::ImportCertificateInput in;
  in.SetCertificate(Bytes("cert")).SetCertificateChain(Bytes("chain")).SetPrivateKey(Bytes("secret-key"));
  EXPECT_EQ(in.String(),
            "{\n  Certificate: <binary> len 4,\n  CertificateChain: <binary> len 5,\n  PrivateKey: <sensitive>\n}");
  kerto::ExportCertificateOutput out;
  out.SetCertificate("CERT").SetPrivateKey("secret-key");
  EXPECT_EQ(out.String(), "{\n  Certificate: \"CERT\",\n  PrivateKey: <sensitive>\n}");
  EXPECT_EQ(out.GoString(), out.String());
  kerto::ExportCertificateInput ex;
  ex.SetPassphrase(Bytes("pass-phrase"));
  EXPECT_EQ(ex.String().find("pass-phrase"), std::string::npos);
}

}  // namespace
