// What the qualification-service, code-signing and certificate clients share
// by construction: the endpoint id each asks its provider for, the service's
// metadata in every request, the default signing name and a signature the
// tests' own HMAC chain accepts, the protocol handlers on the lists, the
// exception tables, and a Send handler the owner adds after construction.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kez-sdk/service/kerto/kerto.h"
#include "kez-sdk/service/mintseal/mintseal.h"
#include "kez-sdk/service/qorinwendmark/qorinwendmark.h"
#include "tests/sdkgen/wire_fixture.h"
#include "tests/support/servicestandins/signature_check.h"

namespace {

namespace srv = tests::support::scriptedhttp;
using sdkgentest::Wire;

std::vector<std::string> Names(const kez::request::HandlerList& l) {
  std::vector<std::string> out;
  for (const auto& h : l.Items()) out.push_back(h.Name);
  return out;
}

bool Holds(const kez::request::HandlerList& l, const std::string& name) {
  auto n = Names(l);
  return std::find(n.begin(), n.end(), name) != n.end();
}

struct Service {
  std::string name;
  // Makes the client from the provider and answers its base and one call
  // that sends a valid request (answered by "{}").
  std::function<std::pair<const kez::client::Client*, std::function<kez::kezerr::Err()>>(kez::client::ConfigProvider&,
                                                                                         std::shared_ptr<void>&)>
      make;
  std::string endpointID, serviceName, serviceID, apiVersion, jsonVersion, targetPrefix, signingName;
  std::string build, unmarshal, unmarshalMeta;
  const kez::protocol::shape::ExceptionTable* exceptions;
  std::vector<std::string> codes;
};

template <typename C, typename In, typename Call>
auto Maker(Call call, std::function<void(In&)> fill) {
  return [call, fill](
             kez::client::ConfigProvider& p,
             std::shared_ptr<void>& keep) -> std::pair<const kez::client::Client*, std::function<kez::kezerr::Err()>> {
    auto c = C::New(p);
    keep = c;
    return {&c->Base(), [c, call, fill] {
              auto in = std::make_shared<In>();
              fill(*in);
              return ((*c).*call)(in).second;
            }};
  };
}

std::vector<Service> Services() {
  return {
      {"qorinwendmark",
       Maker<qorinwendmark::QorinWendmark, qorinwendmark::GetEndpointInput>(&qorinwendmark::QorinWendmark::GetEndpoint,
                                                                            [](auto&) {}),
       "api.qorinwendmark",
       "QorinWendmark",
       "QorinWendmark",
       "2020-09-18",
       "",
       "",
       "qorinwendmark",
       "kezsdk.restjson.Build",
       "kezsdk.restjson.Unmarshal",
       "kezsdk.restjson.UnmarshalMeta",
       &qorinwendmark::QorinWendmark::Exceptions(),
       {"ConflictException", "InternalServerException", "ResourceNotFoundException", "ValidationException"}},
      {"mintseal",
       Maker<mintseal::Mintseal, mintseal::ListSigningPlatformsInput>(&mintseal::Mintseal::ListSigningPlatforms,
                                                                      [](auto&) {}),
       "mintseal",
       "mintseal",
       "mintseal",
       "2017-08-25",
       "",
       "",
       "mintseal",
       "kezsdk.restjson.Build",
       "kezsdk.restjson.Unmarshal",
       "kezsdk.restjson.UnmarshalMeta",
       &mintseal::Mintseal::Exceptions(),
       {"AccessDeniedException", "BadRequestException", "ConflictException", "InternalServiceErrorException",
        "NotFoundException", "ResourceNotFoundException", "ServiceLimitExceededException", "ThrottlingException",
        "TooManyRequestsException", "ValidationException"}},
      {"kerto",
       Maker<kerto::Kerto, kerto::GetAccountConfigurationInput>(&kerto::Kerto::GetAccountConfiguration, [](auto&) {}),
       "kerto",
       "kerto",
       "Kerto",
       "2015-12-08",
       "1.1",
       "Kertolis",
       "kerto",
       "kezsdk.jsonrpc.Build",
       "kezsdk.jsonrpc.Unmarshal",
       "kezsdk.jsonrpc.UnmarshalMeta",
       &kerto::Kerto::Exceptions(),
       {"AccessDeniedException", "ConflictException", "IndidorEzoException", "InvalidArgsException",
        "InvalidDomainValidationOptionsException", "InvalidParameterException", "InvalidStateException",
        "InvalidTagException", "LimitExceededException", "RequestInProgressException", "ResourceInUseException",
        "ResourceNotFoundException", "TagPolicyException", "ThrottlingException", "TooManyTagsException",
        "ValidationException"}},
  };
}

TEST_F(Wire, EachClientCarriesItsServiceMetadataAndProtocolHandlers) {
  for (const auto& s : Services()) {
    SCOPED_TRACE(s.name);
    sdkgentest::FixedConfigProvider p;
    p.cfg = Cfg();
    std::shared_ptr<void> keep;
    auto [base, call] = s.make(p, keep);
    EXPECT_EQ(p.asked, s.endpointID);
    const auto& info = base->ClientInfo;
    EXPECT_EQ(info.ServiceName, s.serviceName);
    EXPECT_EQ(info.ServiceID, s.serviceID);
    EXPECT_EQ(info.APIVersion, s.apiVersion);
    EXPECT_EQ(info.JSONVersion, s.jsonVersion);
    EXPECT_EQ(info.TargetPrefix, s.targetPrefix);
    EXPECT_EQ(info.Endpoint, server.URL());
    EXPECT_EQ(info.SigningRegion, "r1");
    const auto& h = base->Handlers;
    EXPECT_TRUE(Holds(h.Sign, "v4.SignRequestHandler"));
    EXPECT_EQ(Names(h.Build).back(), s.build);
    EXPECT_EQ(Names(h.Unmarshal).back(), s.unmarshal);
    EXPECT_EQ(Names(h.UnmarshalMeta).back(), s.unmarshalMeta);
    EXPECT_EQ(Names(h.UnmarshalError).back(), "kezsdk.protocol.UnmarshalError");
    std::vector<std::string> codes;
    for (const auto& [code, desc] : *s.exceptions) {
      codes.push_back(code);
      EXPECT_EQ(code, desc->name) << "each code makes the record of its own name";
    }
    auto want = s.codes;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(codes, want);
  }
}

// The endpoint table's signing name wins only when it gave one explicitly.
TEST_F(Wire, TheDefaultSigningNameReplacesAnEmptyOrDerivedOne) {
  struct Case {
    std::string name, fromTable;
    bool derived;
    bool keepTable;
  };
  const Case cases[] = {
      {"empty", "", false, false}, {"derived", "other", true, false}, {"explicit", "other", false, true}};
  for (const auto& s : Services()) {
    for (const auto& tc : cases) {
      SCOPED_TRACE(s.name + " " + tc.name);
      sdkgentest::FixedConfigProvider p;
      p.cfg = Cfg();
      p.cfg.SigningName = tc.fromTable;
      p.cfg.SigningNameDerived = tc.derived;
      std::shared_ptr<void> keep;
      auto [base, call] = s.make(p, keep);
      const std::string want = tc.keepTable ? tc.fromTable : s.signingName;
      EXPECT_EQ(base->ClientInfo.SigningName, want);
      server.Script({srv::Reply::Status(200, "{}")});
      auto err = call();
      ASSERT_EQ(err, nullptr) << err->What();
      auto st =
          tests::support::servicestandins::VerifySignature(server.Requests().back(), {"AKID", "SECRET", "r1", want});
      EXPECT_TRUE(st) << st.error().What();
    }
  }
}

// The owner of a qualification-service client adds a header on Send, after
// signing: it travels on every attempt, the first one sends it unsigned, and
// every signature holds.
TEST_F(Wire, AHandlerAddedToSendAfterConstructionReachesLaterRequestsUnsigned) {
  qorinwendmark::QorinWendmark c(Cfg([](kez::Config& cfg) { cfg.WithMaxRetries(1); }));
  auto before = c.GetEndpointRequest(nullptr).first;
  c.Base().Handlers.Send.PushFront(
      [](kez::request::Request& r) { r.HTTPRequest->Headers.Set("KEZ-WENDMARK-INTEGRATION", "DBC"); });
  server.Script({srv::Reply::Status(500, "{}"), srv::Reply::Status(200, R"({"endpoint":"e"})")});
  auto [out, err] = c.GetEndpoint(nullptr);
  ASSERT_EQ(err, nullptr) << err->What();
  EXPECT_EQ(out->Endpoint, "e");
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].Header("Authorization").find("kez-wendmark"), std::string::npos) << reqs[0].Header("Authorization");
  for (const auto& r : reqs) {
    EXPECT_EQ(r.Header("KEZ-WENDMARK-INTEGRATION"), "DBC");
    auto st = tests::support::servicestandins::VerifySignature(r, {"AKID", "SECRET", "r1", "qorinwendmark"});
    EXPECT_TRUE(st) << st.error().What();
  }
  EXPECT_EQ(c.GetEndpointRequest(nullptr).first->Handlers.Send.Items().size(), before->Handlers.Send.Items().size() + 1)
      << "a request made before the change keeps its own lists";
}

}  // namespace
