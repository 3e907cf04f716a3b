// The device-registry client beyond single requests: its metadata and
// signing name, the three paging styles walked page by page against a
// loopback stand-in, the deprecated operations' notice on every request
// they build, and the typed error record of every code in the error table.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/testing/scoped_env.h"
#include "kez-sdk/kez/credentials/static_provider.h"
#include "kez-sdk/kez/session/session.h"
#include "kez-sdk/kez/transport/curl_client.h"
#include "kez-sdk/service/qorin/qorin.h"
#include "tests/sdkgen/wire_fixture.h"
#include "tests/support/servicestandins/signature_check.h"

namespace {

namespace sh = kez::protocol::shape;
namespace srv = tests::support::scriptedhttp;
using sdkgentest::Wire;
using tests::support::servicestandins::VerifySignature;

// A configuration whose logger keeps the lines it is given.
class QorinClient : public Wire {
 protected:
  kez::client::Config Logged(kez::LogLevelType level = kez::LogOff) {
    return Cfg([this, level](kez::Config& cfg) {
      cfg.WithLogLevel(level).WithLogger(std::make_shared<kez::LoggerFunc>([this](const std::string& l) {
        std::lock_guard g(mu_);
        lines_.push_back(l);
      }));
    });
  }
  std::vector<std::string> Lines() {
    std::lock_guard g(mu_);
    return lines_;
  }

 private:
  std::mutex mu_;
  std::vector<std::string> lines_;
};

TEST_F(QorinClient, MetadataAndTheSigningNameRule) {
  struct Case {
    std::string name, signingName;
    bool derived;
    std::string want;
  };
  const Case cases[] = {{"empty", "", false, "relay-api"},
                        {"derived", "qorin", true, "relay-api"},
                        {"explicit", "qorin-data", false, "qorin-data"}};
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    sdkgentest::FixedConfigProvider p;
    p.cfg = Cfg();
    p.cfg.SigningName = tc.signingName;
    p.cfg.SigningNameDerived = tc.derived;
    p.cfg.PartitionID = "kez";
    p.cfg.ResolvedRegion = "r1";
    auto c = qorin::Qorin::New(p);
    EXPECT_EQ(p.asked, "qorin");
    const auto& info = c->Base().ClientInfo;
    EXPECT_EQ(info.ServiceName, "qorin");
    EXPECT_EQ(info.ServiceID, "Qorin");
    EXPECT_EQ(info.APIVersion, "2015-05-28");
    EXPECT_EQ(info.PartitionID, "kez");
    EXPECT_EQ(info.Endpoint, server.URL());
    EXPECT_EQ(info.SigningName, tc.want);
    EXPECT_EQ(info.SigningRegion, "r1");
    EXPECT_EQ(info.ResolvedRegion, "r1");
    EXPECT_EQ(info.JSONVersion, "");
    EXPECT_EQ(info.TargetPrefix, "");
    server.Script({srv::Reply::Status(200, R"({"endpointAddress":"e"})")});
    ASSERT_EQ(c->DescribeEndpoint(nullptr).second, nullptr);
    auto r = server.Requests().back();
    EXPECT_EQ(r.Target, "/endpoint");
    EXPECT_FALSE(r.HasHeader("X-Vup-Target"));
    auto st = VerifySignature(r, {"AKID", "SECRET", "r1", tc.want});
    EXPECT_TRUE(st) << st.error().What();
  }
}

TEST_F(QorinClient, EachClientHoldsTheProtocolStepsOnce) {
  sdkgentest::FixedConfigProvider p;
  p.cfg = Cfg();
  auto first = qorin::Qorin::New(p);
  auto second = qorin::Qorin::New(p);
  auto count = [](const kez::request::HandlerList& l, const std::string& name) {
    int n = 0;
    for (const auto& h : l.Items()) n += h.Name == name;
    return n;
  };
  for (const auto* c : {first.get(), second.get()}) {
    const auto& h = c->Base().Handlers;
    EXPECT_EQ(count(h.Sign, "v4.SignRequestHandler"), 1);
    EXPECT_EQ(count(h.Build, "kezsdk.restjson.Build"), 1);
    EXPECT_EQ(count(h.Unmarshal, "kezsdk.restjson.Unmarshal"), 1);
    EXPECT_EQ(count(h.UnmarshalMeta, "kezsdk.restjson.UnmarshalMeta"), 1);
    EXPECT_EQ(count(h.UnmarshalError, "kezsdk.protocol.UnmarshalError"), 1);
  }
  EXPECT_EQ(count(p.cfg.Handlers.Build, "kezsdk.restjson.Build"), 0) << "the provider's lists stay without them";
}

// Query tokens with a limit, marker tokens and tokens without a limit.
TEST_F(QorinClient, EveryPagingStyleWalksItsPages) {
  qorin::Qorin c(Cfg());
  server.Script({srv::Reply::Status(200, R"({"things":[{"thingName":"a"}],"nextToken":"t 2"})"),
                 srv::Reply::Status(200, R"({"things":[{"thingName":"b"}],"nextToken":"t 2"})"),
                 srv::Reply::Status(200, R"({"things":[{"thingName":"c"}]})")});
  auto things = std::make_shared<qorin::ListThingsInput>();
  things->SetMaxResults(1).SetThingTypeName("sensor");
  std::vector<std::string> seen;
  std::vector<bool> last;
  auto err = c.ListThingsPages(things, [&](qorin::ListThingsOutput& page, bool isLast) {
    for (auto t : page.Things) seen.push_back(*t->ThingName);
    last.push_back(isLast);
    return true;
  });
  ASSERT_EQ(err, nullptr) << err->What();
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c"})) << "a repeated token is followed";
  EXPECT_EQ(last, (std::vector<bool>{false, false, true}));
  EXPECT_FALSE(things->NextToken) << "the caller's record is never changed";

  server.Script({srv::Reply::Status(200, R"({"certificates":[{"certificateId":"c1"}],"nextMarker":"m2"})"),
                 srv::Reply::Status(200, R"({"certificates":[{"certificateId":"c2"}],"nextMarker":""})")});
  auto certs = std::make_shared<qorin::ListCertificatesInput>();
  certs->SetPageSize(1).SetMarker("m1");
  seen.clear();
  last.clear();
  err = c.ListCertificatesPages(certs, [&](qorin::ListCertificatesOutput& page, bool isLast) {
    for (auto t : page.Certificates) seen.push_back(*t->CertificateId);
    last.push_back(isLast);
    return true;
  });
  ASSERT_EQ(err, nullptr) << err->What();
  EXPECT_EQ(seen, (std::vector<std::string>{"c1", "c2"}));
  EXPECT_EQ(last, (std::vector<bool>{false, true})) << "an empty marker ends the walk";
  EXPECT_EQ(certs->Marker, "m1");

  server.Script({srv::Reply::Status(200, R"({"tags":[{"Key":"k1","Value":"v1"}],"nextToken":"n2"})"),
                 srv::Reply::Status(200, R"({"tags":[{"Key":"k2"}],"nextToken":"n3"})")});
  auto tags = std::make_shared<qorin::ListTagsForResourceInput>();
  tags->SetResourceTrinq("trinq:kez:qorin:r1:1:thing/a");
  seen.clear();
  err = c.ListTagsForResourcePages(tags, [&](qorin::ListTagsForResourceOutput& page, bool) {
    for (auto t : page.Tags) seen.push_back(*t->Key);
    return seen.size() < 2;
  });
  ASSERT_EQ(err, nullptr) << err->What();
  EXPECT_EQ(seen, (std::vector<std::string>{"k1", "k2"})) << "the callback's false stops without a further request";

  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 7u);
  EXPECT_EQ(reqs[0].Target, "/things?maxResults=1&thingTypeName=sensor");
  EXPECT_EQ(reqs[1].Target, "/things?maxResults=1&nextToken=t%202&thingTypeName=sensor");
  EXPECT_EQ(reqs[2].Target, "/things?maxResults=1&nextToken=t%202&thingTypeName=sensor");
  EXPECT_EQ(reqs[3].Target, "/certificates?marker=m1&pageSize=1");
  EXPECT_EQ(reqs[4].Target, "/certificates?marker=m2&pageSize=1");
  EXPECT_EQ(reqs[5].Target, "/tags?resourceTrinq=trinq%3Akez%3Aqorin%3Ar1%3A1%3Athing%2Fa");
  EXPECT_EQ(reqs[6].Target, "/tags?nextToken=n2&resourceTrinq=trinq%3Akez%3Aqorin%3Ar1%3A1%3Athing%2Fa");
  for (const auto& r : reqs) {
    EXPECT_EQ(r.Method, "GET");
    EXPECT_EQ(r.Body, "");
    auto st = VerifySignature(r, {"AKID", "SECRET", "r1", "relay-api"});
    EXPECT_TRUE(st) << st.error().What();
  }
}

TEST_F(QorinClient, BodyPagingCarriesItsTokensInTheBody) {
  qorin::Qorin c(Cfg());
  server.Script({srv::Reply::Status(200, R"({"findings":[{"findingId":"f1"}],"nextToken":"n2"})"),
                 srv::Reply::Status(200, R"({"findings":[{"findingId":"f2"}]})")});
  auto in = std::make_shared<qorin::ListAuditFindingsInput>();
  in->SetMaxResults(5).SetStartTime(sh::TimePoint(std::chrono::milliseconds(1704164645250)));
  int pages = 0;
  ASSERT_EQ(c.ListAuditFindingsPages(in, [&](qorin::ListAuditFindingsOutput&, bool) { return ++pages > 0; }), nullptr);
  EXPECT_EQ(pages, 2);
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].Method, "POST");
  EXPECT_EQ(reqs[0].Target, "/audit/findings");
  EXPECT_EQ(reqs[0].Body, R"({"maxResults":5,"startTime":1704164645.25})");
  EXPECT_EQ(reqs[1].Body, R"({"maxResults":5,"nextToken":"n2","startTime":1704164645.25})");

  // A failed page ends the walk with its error after the pages before it.
  server.Script({srv::Reply::Status(200, R"({"findings":[],"nextToken":"n2"})"),
                 srv::Reply::Status(500, R"({"message":"boom"})").Header("X-Vupn-Errortype", "InternalFailureException")});
  pages = 0;
  auto err = c.ListAuditFindingsPages(in, [&](qorin::ListAuditFindingsOutput&, bool) { return ++pages > 0; });
  EXPECT_EQ(pages, 1);
  EXPECT_NE(kez::kezerr::AsShared<qorin::InternalFailureException>(err), nullptr);
}

TEST_F(QorinClient, DeprecatedOperationsLogTheirNoticeOnEveryRequest) {
  qorin::Qorin c(Logged());
  server.Script({srv::Reply::Status(200), srv::Reply::Status(200, R"({"principals":["p1"],"nextMarker":"m2"})"),
                 srv::Reply::Status(200, R"({"principals":["p2"],"nextMarker":"m3"})"),
                 srv::Reply::Status(200, R"({"principals":["p3"]})")});
  auto attach = std::make_shared<qorin::AttachPrincipalPolicyInput>();
  attach->SetPolicyName("p").SetPrincipal("trinq:kez:qorin:r1:1:cert/c");
  ASSERT_EQ(c.AttachPrincipalPolicy(attach).second, nullptr);
  EXPECT_EQ(Lines(), std::vector<std::string>{"This operation, AttachPrincipalPolicy, has been deprecated"});

  auto list = std::make_shared<qorin::ListPolicyPrincipalsInput>();
  list->SetPolicyName("p");
  int pages = 0;
  ASSERT_EQ(c.ListPolicyPrincipalsPages(list, [&](qorin::ListPolicyPrincipalsOutput&, bool) { return ++pages > 0; }),
            nullptr);
  EXPECT_EQ(pages, 3);
  const std::string notice = "This operation, ListPolicyPrincipals, has been deprecated";
  EXPECT_EQ(Lines(), (std::vector<std::string>{"This operation, AttachPrincipalPolicy, has been deprecated", notice,
                                                notice, notice}))
      << "one notice per page";
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 4u);
  EXPECT_EQ(reqs[0].Method, "PUT");
  EXPECT_EQ(reqs[0].Target, "/principal-policies/p");
  EXPECT_EQ(reqs[0].Header("X-Vupn-Qorin-Principal"), "trinq:kez:qorin:r1:1:cert/c");
  EXPECT_EQ(reqs[3].Target, "/policy-principals?marker=m3");

  // Building a request is enough; an operation that is not deprecated logs nothing.
  qorin::Qorin other(Logged());
  EXPECT_NE(other.ListPoliciesRequest(nullptr).first, nullptr);
  EXPECT_EQ(Lines().size(), 4u);
  EXPECT_NE(other.DetachPrincipalPolicyRequest(nullptr).first, nullptr);
  EXPECT_EQ(Lines().back(), "This operation, DetachPrincipalPolicy, has been deprecated");
  EXPECT_EQ(server.Requests().size(), 4u);
}

TEST_F(QorinClient, EveryErrorCodeArrivesAsItsRecord) {
  qorin::Qorin c(Cfg());
  const auto& table = qorin::Qorin::Exceptions();
  EXPECT_EQ(table.size(), 31u);
  for (const auto& [code, desc] : table) {
    SCOPED_TRACE(code);
    EXPECT_EQ(code, desc->name);
    server.Script({srv::Reply::Status(409, R"({"message":"m1"})")
                       .Header("X-Vupn-Errortype", code + ":http://internal.example/")
                       .Header("X-Vupn-Requestid", "rid-" + code)});
    auto err = c.DescribeEndpoint(nullptr).second;
    auto exc = kez::kezerr::AsShared<sh::Exception>(err);
    ASSERT_NE(exc, nullptr) << (err ? err->What() : "no error");
    EXPECT_EQ(&exc->Descriptor(), desc);
    EXPECT_EQ(exc->Code(), code);
    EXPECT_EQ(exc->Message(), "m1");
    EXPECT_EQ(exc->OrigErr(), nullptr);
    EXPECT_EQ(exc->StatusCode(), 409);
    EXPECT_EQ(exc->RequestID(), "rid-" + code);
    if (code != "ResourceAlreadyExistsException") {
      EXPECT_EQ(exc->What(), code + ": m1");
    }
  }
  server.Script({srv::Reply::Status(400, "{}").Header("X-Vupn-Errortype", "InternalException"),
                 srv::Reply::Status(400, R"({"code":"ThrottlingException","Message":"slow down"})"),
                 srv::Reply::Status(400, R"({"message":"odd"})").Header("X-Vupn-Errortype", "SomethingElse")});
  auto bare = c.DescribeEndpoint(nullptr).second;
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->What(), "InternalException: ") << "no message: the code, a colon and a blank";
  auto throttled = kez::kezerr::AsShared<qorin::ThrottlingException>(c.DescribeEndpoint(nullptr).second);
  ASSERT_NE(throttled, nullptr) << "the code may come in the body, the message matched without case";
  EXPECT_EQ(throttled->Message(), "slow down");
  auto other = c.DescribeEndpoint(nullptr).second;
  auto failure = kez::kezerr::As<kez::kezerr::RequestFailure>(other);
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(kez::kezerr::AsShared<sh::Exception>(other), nullptr);
  EXPECT_EQ(failure->Code(), "SomethingElse");
  EXPECT_EQ(failure->Message(), "odd");
  EXPECT_EQ(failure->StatusCode(), 400);
}

TEST_F(QorinClient, AnExistingResourceErrorPrintsItsRecordToo) {
  qorin::Qorin c(Cfg());
  server.Script({srv::Reply::Status(409, R"({"message":"thing exists","resourceTrinq":"trinq:thing/a","resourceId":"id-a"})")
                     .Header("X-Vupn-Errortype", "ResourceAlreadyExistsException")
                     .Header("X-Vupn-Requestid", "rid-9")});
  auto err = c.CreateThing(std::make_shared<qorin::CreateThingInput>(qorin::CreateThingInput().SetThingName("a"))).second;
  auto exc = kez::kezerr::AsShared<qorin::ResourceAlreadyExistsException>(err);
  ASSERT_NE(exc, nullptr) << (err ? err->What() : "no error");
  EXPECT_EQ(exc->ResourceTrinq, "trinq:thing/a");
  EXPECT_EQ(exc->ResourceId, "id-a");
  EXPECT_EQ(exc->StatusCode(), 409);
  EXPECT_EQ(exc->RequestID(), "rid-9");
  EXPECT_EQ(exc->What(),
            "ResourceAlreadyExistsException: thing exists\n"
            "{\n"
            "  RespMetadata: {\n"
            "    StatusCode: 409,\n"
            "    RequestID: \"rid-9\"\n"
            "  },\n"
            "  Message_: \"thing exists\",\n"
            "  ResourceTrinq: \"trinq:thing/a\",\n"
            "  ResourceId: \"id-a\"\n"
            "}");
}

TEST_F(QorinClient, OptionsRunInTheirOrderAfterTheContextIsSet) {
  qorin::Qorin c(Cfg());
  server.Script({srv::Reply::Status(200, R"({"endpointAddress":"e"})")});
  const auto ctx = kez::platform::Context::Background();
  std::vector<kez::request::Option> opts = {
      [](kez::request::Request& r) { r.HTTPRequest->Headers.Set("X-Vup-Order", "first"); },
      [](kez::request::Request& r) {
        r.HTTPRequest->Headers.Set("X-Vup-Order", r.HTTPRequest->Headers.Get("X-Vup-Order") + ",second");
      }};
  auto [out, err] = c.DescribeEndpointWithContext(ctx, nullptr, opts);
  ASSERT_EQ(err, nullptr) << err->What();
  EXPECT_EQ(out->EndpointAddress, "e");
  EXPECT_EQ(server.Requests().at(0).Header("X-Vup-Order"), "first,second");
}

// The session hands over an empty endpoint and a check that fails each
// request with the reason: the client is made all the same.
TEST_F(QorinClient, AnEndpointThatCannotBeResolvedFailsEveryCallUnsent) {
  const char* const vars[] = {"KEZ_REGION", "KEZ_DEFAULT_REGION", "KEZ_PROFILE", "KEZ_DEFAULT_PROFILE",
                              "KEZ_SDK_LOAD_CONFIG", "KEZ_CONFIG_FILE", "KEZ_SHARED_CREDENTIALS_FILE"};
  base::testing::ScopedEnv env(vars);
  kez::Config cfg;
  cfg.WithCredentials(kez::credentials::NewStaticCredentials("AKID", "SECRET", ""))
      .WithHTTPClient(std::make_shared<kez::transport::CurlClient>())
      .WithMaxRetries(0);
  auto s = kez::session::NewSession({cfg});
  ASSERT_TRUE(s) << s.error().What();
  auto c = qorin::Qorin::New(**s);
  EXPECT_EQ(c->Base().ClientInfo.Endpoint, "");
  EXPECT_EQ(c->Base().ClientInfo.SigningName, "relay-api");
  auto [out, err] = c->GetRegistrationCode(nullptr);
  ASSERT_NE(err, nullptr);
  EXPECT_NE(out, nullptr);
  EXPECT_NE(err->What().find("region"), std::string::npos) << err->What();
  EXPECT_NE(c->ListThingsPages(nullptr, [](qorin::ListThingsOutput&, bool) { return true; }), nullptr);
  EXPECT_TRUE(server.Requests().empty());
}

// Byte order: capitals before lower case, a name before the longer names it begins.
TEST(QorinInterface, ListsItsMethodsInByteOrder) {
  const std::vector<std::string> names(std::begin(qoriniface::QorinAPI::kMethodNames),
                                       std::end(qoriniface::QorinAPI::kMethodNames));
  auto at = std::find(names.begin(), names.end(), "CancelJob");
  ASSERT_LE(at + 6, names.end());
  EXPECT_EQ(std::vector<std::string>(at, at + 6),
            (std::vector<std::string>{"CancelJob", "CancelJobExecution", "CancelJobExecutionRequest",
                                      "CancelJobExecutionWithContext", "CancelJobRequest", "CancelJobWithContext"}));
  EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string& n) { return n.ends_with("PagesWithContext"); }),
            55);
}

}  // namespace
