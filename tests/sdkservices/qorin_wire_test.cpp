// The device-registry client on the wire against a loopback stand-in: one
// operation of every binding shape exactly as received (plain and greedy path
// labels, query keys, headers, JSON bodies, payload members, requests
// without a body), each signed as the service checks it; the answers
// decoded, discarded bodies dropped, fresh idempotency tokens, and input
// checks that stop a request before it is sent.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kez-sdk/service/qorin/qorin.h"
#include "tests/sdkgen/wire_fixture.h"
#include "tests/support/servicestandins/signature_check.h"

namespace {

using namespace std::chrono_literals;
namespace sh = kez::protocol::shape;
namespace srv = tests::support::scriptedhttp;
using sdkgentest::Wire;

template <typename T>
std::shared_ptr<T> Make(std::function<void(T&)> fill) {
  auto r = std::make_shared<T>();
  fill(*r);
  return r;
}

sh::List<std::optional<std::string>> Texts(std::vector<std::optional<std::string>> v) {
  return sh::List<std::optional<std::string>>(std::move(v));
}

const std::string kCertId(64, 'c');

class QorinWire : public Wire {
 protected:
  void ExpectSigned(const srv::RecordedRequest& r) {
    auto st = tests::support::servicestandins::VerifySignature(r, {"AKID", "SECRET", "r1", "relay-api"});
    EXPECT_TRUE(st) << st.error().What();
  }
  void ExpectNoBody(const srv::RecordedRequest& r) {
    EXPECT_EQ(r.Body, "");
    EXPECT_FALSE(r.HasHeader("Content-Type"));
  }
};

// One case per binding shape: the call, then what the stand-in received.
struct Shape {
  std::string name;
  std::function<kez::kezerr::Err(const qorin::Qorin&)> call;  // checks the decoded answer itself
  std::string method, target;
  std::string body;  // "" for a request without a body
  std::vector<std::pair<std::string, std::string>> headers;
  std::string answer = "{}";
};

TEST_F(QorinWire, EveryBindingShapeIsExactOnTheWire) {
  const Shape cases[] = {
      {"plain label and JSON body in declared order",
       [](const qorin::Qorin& c) {
         auto attrs = std::make_shared<qorin::AttributePayload>();
         attrs->SetAttributes(sh::Map<std::optional<std::string>>({{"k", "v"}})).SetMerge(true);
         auto [out, err] = c.CreateThing(Make<qorin::CreateThingInput>([&](auto& in) {
           in.SetThingName("a/b c").SetThingTypeName("sensor").SetAttributePayload(attrs);
         }));
         if (!err) {
           EXPECT_EQ(out->ThingName, "a/b c");
           EXPECT_EQ(out->ThingTrinq, "trinq:thing/a");
           EXPECT_EQ(out->ThingId, "id-1");
         }
         return err;
       },
       "POST", "/things/a%2Fb%20c", R"({"attributePayload":{"attributes":{"k":"v"},"merge":true},"thingTypeName":"sensor"})",
       {{"Content-Type", "application/json"}},
       R"({"thingTrinq":"trinq:thing/a","thingId":"id-1","thingName":"a/b c"})"},
      {"greedy label keeps the slashes of its value",
       [](const qorin::Qorin& c) {
         auto [out, err] = c.GetTopicRuleDestination(Make<qorin::GetTopicRuleDestinationInput>(
             [](auto& in) { in.SetTrinq("trinq:kez:qorin:r1:1:ruledestination/http/a b"); }));
         if (!err) {
           EXPECT_EQ(out->TopicRuleDestination->Status, "ENABLED");
         }
         return err;
       },
       "GET", "/destinations/trinq%3Akez%3Aqorin%3Ar1%3A1%3Aruledestination/http/a%20b", "", {},
       R"({"topicRuleDestination":{"status":"ENABLED","createdAt":1700000000.5}})"},
      {"greedy confirmation token with an empty answer",
       [](const qorin::Qorin& c) {
         return c.ConfirmTopicRuleDestination(
                     Make<qorin::ConfirmTopicRuleDestinationInput>([](auto& in) { in.SetConfirmationToken("t/1/2"); }))
             .second;
       },
       "GET", "/confirmdestination/t/1/2", "", {}},
      {"header and label without a body",
       [](const qorin::Qorin& c) {
         return c.AttachThingPrincipal(Make<qorin::AttachThingPrincipalInput>([](auto& in) {
                   in.SetThingName("t1").SetPrincipal(" trinq:kez:qorin:r1:1:cert/abc ");
                 }))
             .second;
       },
       "PUT", "/things/t1/principals", "", {{"X-Vupn-Principal", "trinq:kez:qorin:r1:1:cert/abc"}}},
      {"query keys in key order under their wire names, the policy in its header",
       [](const qorin::Qorin& c) {
         auto [out, err] = c.ListPolicyPrincipals(Make<qorin::ListPolicyPrincipalsInput>([](auto& in) {
           in.SetPolicyName("p1").SetPageSize(2).SetMarker("m 1").SetAscendingOrder(true);
         }));
         if (!err) {
           EXPECT_EQ(out->Principals.size(), 2u);
         }
         return err;
       },
       "GET", "/policy-principals?isAscendingOrder=true&marker=m%201&pageSize=2", "", {{"X-Vupn-Qorin-Policy", "p1"}},
       R"({"principals":["a","b"]})"},
      {"query text escaped",
       [](const qorin::Qorin& c) {
         auto [out, err] = c.DescribeEndpoint(
             Make<qorin::DescribeEndpointInput>([](auto& in) { in.SetEndpointType("qorin:Data-Olvik"); }));
         if (!err) {
           EXPECT_EQ(out->EndpointAddress, "abc.qorin.example");
         }
         return err;
       },
       "GET", "/endpoint?endpointType=qorin%3AData-Olvik", "", {}, R"({"endpointAddress":"abc.qorin.example"})"},
      {"flags and an integer label",
       [](const qorin::Qorin& c) {
         return c.DeleteJobExecution(Make<qorin::DeleteJobExecutionInput>([](auto& in) {
                   in.SetThingName("t1").SetJobId("j1").SetExecutionNumber(7).SetForce(false);
                 }))
             .second;
       },
       "DELETE", "/things/t1/jobs/j1/executionNumber/7?force=false", "", {}},
      {"timestamps in the query in ISO 8601",
       [](const qorin::Qorin& c) {
         return c.ListViolationEvents(Make<qorin::ListViolationEventsInput>([](auto& in) {
                   in.SetStartTime(sh::TimePoint(1704164645s)).SetEndTime(sh::TimePoint(1704164645500ms));
                 }))
             .second;
       },
       "GET", "/violation-events?endTime=2024-01-02T03%3A04%3A05.5Z&startTime=2024-01-02T03%3A04%3A05Z", "", {}},
      {"payload member is the whole body, tags in their header",
       [](const qorin::Qorin& c) {
         auto action = std::make_shared<qorin::Action>();
         action->SetRepublish(std::make_shared<qorin::RepublishAction>(
             qorin::RepublishAction().SetTopic("out").SetRoleTrinq("trinq:kez:grel::1:role/r")));
         auto payload = std::make_shared<qorin::TopicRulePayload>();
         payload->SetSql("SELECT * FROM 'in'").SetActions({action}).SetRuleDisabled(false);
         return c.CreateTopicRule(Make<qorin::CreateTopicRuleInput>([&](auto& in) {
                   in.SetRuleName("r1").SetTags("team=qa").SetTopicRulePayload(payload);
                 }))
             .second;
       },
       "POST", "/rules/r1",
       R"({"actions":[{"republish":{"roleTrinq":"trinq:kez:grel::1:role/r","topic":"out"}}],"ruleDisabled":false,)"
       R"("sql":"SELECT * FROM 'in'"})",
       {{"X-Vup-Tagging", "team=qa"}, {"Content-Type", "application/json"}}},
      {"input without fields and no body",
       [](const qorin::Qorin& c) {
         auto [out, err] = c.GetRegistrationCode(nullptr);
         if (!err) {
           EXPECT_EQ(out->RegistrationCode, std::string(64, 'r'));
         }
         return err;
       },
       "GET", "/registrationcode", "", {}, R"({"registrationCode":")" + std::string(64, 'r') + R"("})"},
      {"empty JSON object for a body without fields set",
       [](const qorin::Qorin& c) { return c.AddThingToThingGroup(std::make_shared<qorin::AddThingToThingGroupInput>()).second; },
       "PUT", "/thing-groups/addThingToThingGroup", "{}", {{"Content-Type", "application/json"}}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    server.Script({srv::Reply::Status(200, tc.answer)});
    qorin::Qorin c(Cfg());
    auto err = tc.call(c);
    ASSERT_EQ(err, nullptr) << err->What();
    auto r = server.Requests().back();
    EXPECT_EQ(r.Method, tc.method);
    EXPECT_EQ(r.Target, tc.target);
    if (tc.body.empty()) {
      ExpectNoBody(r);
    } else {
      EXPECT_EQ(r.Body, tc.body);
    }
    for (const auto& [k, v] : tc.headers) EXPECT_EQ(r.Header(k), v) << k;
    ExpectSigned(r);
  }
}

TEST_F(QorinWire, DiscardedBodiesGiveAnEmptyOutputAndErrorsStillDecode) {
  // A configuration whose lists already hold the decoding step, so that the
  // client's list holds it twice: every one of them is swapped, in place.
  auto cfg = Cfg();
  cfg.Handlers.Unmarshal.PushBackNamed({"kezsdk.restjson.Unmarshal", [](kez::request::Request&) {}});
  qorin::Qorin c(cfg);
  auto in = Make<qorin::DeleteOTAUpdateInput>(
      [](auto& in) { in.SetOtaUpdateId("ota/1").SetDeleteStream(true).SetForceDeleteKEZJob(true); });
  auto names = [](const kez::request::HandlerList& l) {
    std::vector<std::string> out;
    for (const auto& h : l.Items()) out.push_back(h.Name);
    return out;
  };
  auto [req, pending] = c.DeleteOTAUpdateRequest(in);
  EXPECT_EQ(names(req->Handlers.Unmarshal),
            (std::vector<std::string>{"kezsdk.shared.UnmarshalDiscardBody", "kezsdk.shared.UnmarshalDiscardBody"}));
  EXPECT_EQ(names(c.Base().Handlers.Unmarshal),
            (std::vector<std::string>{"kezsdk.restjson.Unmarshal", "kezsdk.restjson.Unmarshal"}))
      << "the client's own lists are not touched";

  server.Script({srv::Reply::Status(200, R"({"otaUpdateId":"ota/1","unexpected":[1,2]})"),
                 srv::Reply::Status(404, R"({"message":"gone"})").Header("X-Vupn-Errortype", "ResourceNotFoundException")});
  auto [out, err] = c.DeleteOTAUpdate(in);
  ASSERT_EQ(err, nullptr) << err->What();
  EXPECT_EQ(out->String(), "{\n\n}");
  auto r = server.Requests().at(0);
  EXPECT_EQ(r.Method, "DELETE");
  EXPECT_EQ(r.Target, "/otaUpdates/ota%2F1?deleteStream=true&forceDeleteKEZJob=true");
  ExpectNoBody(r);
  ExpectSigned(r);
  auto failed = c.DeleteOTAUpdate(in).second;
  EXPECT_NE(kez::kezerr::AsShared<qorin::ResourceNotFoundException>(failed), nullptr);
}

TEST_F(QorinWire, IdempotencyTokensAreFreshUnlessTheCallerSetsOne) {
  qorin::Qorin c(Cfg());
  server.Script({srv::Reply::Status(200, R"({"name":"d"})"), srv::Reply::Status(200, R"({"name":"d"})")});
  auto in = Make<qorin::CreateDimensionInput>(
      [](auto& in) { in.SetName("d").SetType("TOPIC_FILTER").SetStringValues(Texts({"a/#"})); });
  ASSERT_EQ(c.CreateDimension(in).second, nullptr);
  EXPECT_FALSE(in->ClientRequestToken) << "the caller's record stays without a token";
  in->SetClientRequestToken("mine");
  ASSERT_EQ(c.CreateDimension(in).second, nullptr);
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].Target, "/dimensions/d");
  EXPECT_EQ(reqs[0].Body,
            R"({"clientRequestToken":"00000000-0000-4000-8000-000000000000","stringValues":["a/#"],"type":"TOPIC_FILTER"})");
  EXPECT_EQ(reqs[1].Body, R"({"clientRequestToken":"mine","stringValues":["a/#"],"type":"TOPIC_FILTER"})");
}

TEST_F(QorinWire, InvalidInputIsRefusedBeforeAnythingIsSent) {
  qorin::Qorin c(Cfg());
  struct Case {
    std::string name;
    std::function<kez::kezerr::Err()> call;
    std::string text;
  };
  const Case cases[] = {
      {"absent input of an operation with a label",
       [&] { return c.GetOTAUpdate(nullptr).second; },
       "InvalidParameter: 1 validation error(s) found.\n- missing required field, GetOTAUpdateInput.OtaUpdateId.\n"},
      {"certificate id one byte short",
       [&] {
         return c.DescribeCertificate(Make<qorin::DescribeCertificateInput>(
                                          [](auto& in) { in.SetCertificateId(std::string(63, 'c')); }))
             .second;
       },
       "InvalidParameter: 1 validation error(s) found.\n"
       "- minimum field size of 64, DescribeCertificateInput.CertificateId.\n"},
      {"own rules in declared order",
       [&] {
         return c.CreateThing(Make<qorin::CreateThingInput>([](auto& in) { in.SetBillingGroupName("").SetThingTypeName(""); }))
             .second;
       },
       "InvalidParameter: 3 validation error(s) found.\n"
       "- minimum field size of 1, CreateThingInput.BillingGroupName.\n"
       "- missing required field, CreateThingInput.ThingName.\n"
       "- minimum field size of 1, CreateThingInput.ThingTypeName.\n"},
      {"nested rules after the record's own, with their full path",
       [&] {
         auto rate = std::make_shared<qorin::ExponentialRolloutRate>();
         rate->SetIncrementFactor(1.05);
         auto rollout = std::make_shared<qorin::JobExecutionsRolloutConfig>();
         rollout->SetExponentialRate(rate).SetMaximumPerMinute(0);
         return c.UpdateJob(Make<qorin::UpdateJobInput>([&](auto& in) { in.SetJobId("j").SetJobExecutionsRolloutConfig(rollout); }))
             .second;
       },
       "InvalidParameter: 4 validation error(s) found.\n"
       "- minimum field value of 1, UpdateJobInput.JobExecutionsRolloutConfig.MaximumPerMinute.\n"
       "- missing required field, UpdateJobInput.JobExecutionsRolloutConfig.ExponentialRate.BaseRatePerMinute.\n"
       "- minimum field value of 1.1, UpdateJobInput.JobExecutionsRolloutConfig.ExponentialRate.IncrementFactor.\n"
       "- missing required field, UpdateJobInput.JobExecutionsRolloutConfig.ExponentialRate.RateIncreaseCriteria.\n"},
      {"list elements by index, absent ones skipped",
       [&] {
         auto file = std::make_shared<qorin::OTAUpdateFile>();
         file->SetFileLocation(std::make_shared<qorin::FileLocation>(qorin::FileLocation().SetBynkLocation(
             std::make_shared<qorin::BynkLocation>(qorin::BynkLocation().SetBucket("").SetKey("k")))));
         auto files = sh::List<sh::Ref<qorin::OTAUpdateFile>>::Empty();
         files.push_back(nullptr);
         files.push_back(file);
         return c.CreateOTAUpdate(Make<qorin::CreateOTAUpdateInput>([&](auto& in) {
                   in.SetOtaUpdateId("u1").SetRoleTrinq(std::string(20, 'r')).SetTargets(Texts({"t"})).SetFiles(files);
                 }))
             .second;
       },
       "InvalidParameter: 1 validation error(s) found.\n"
       "- minimum field size of 1, CreateOTAUpdateInput.Files[1].FileLocation.BynkLocation.Bucket.\n"},
      {"a page size below 1 stops the walk before its first page",
       [&] {
         return c.ListCertificatesPages(Make<qorin::ListCertificatesInput>([](auto& in) { in.SetPageSize(0); }),
                                        [](qorin::ListCertificatesOutput&, bool) {
                                          ADD_FAILURE() << "no page";
                                          return true;
                                        });
       },
       "InvalidParameter: 1 validation error(s) found.\n- minimum field value of 1, ListCertificatesInput.PageSize.\n"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    auto err = tc.call();
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(kez::kezerr::CodeOf(err), "InvalidParameter");
    EXPECT_EQ(err->What(), tc.text);
  }
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(QorinWire, PrivateKeysNeverShowInDumpsOrTextForms) {
  std::vector<std::string> lines;
  std::mutex mu;
  server.Script({srv::Reply::Status(200, R"({"certificateId":")" + kCertId +
                                             R"(","keyPair":{"PrivateKey":"priv-secret-1","PublicKey":"pub-1"}})")});
  qorin::Qorin c(Cfg([&](kez::Config& cfg) {
    cfg.WithLogLevel(kez::LogDebugWithHTTPBody).WithLogger(std::make_shared<kez::LoggerFunc>([&](const std::string& l) {
      std::lock_guard g(mu);
      lines.push_back(l);
    }));
  }));
  auto [out, err] = c.CreateKeysAndCertificate(
      Make<qorin::CreateKeysAndCertificateInput>([](auto& in) { in.SetSetAsActive(true); }));
  ASSERT_EQ(err, nullptr) << err->What();
  EXPECT_EQ(server.Requests().at(0).Target, "/keys-and-certificate?setAsActive=true");
  ASSERT_NE(out->KeyPair, nullptr);
  EXPECT_EQ(out->KeyPair->PrivateKey, "priv-secret-1");
  EXPECT_EQ(out->KeyPair->PublicKey, "pub-1");
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  EXPECT_NE(all.find("pub-1"), std::string::npos) << all;
  EXPECT_EQ(all.find("priv-secret-1"), std::string::npos) << all;
  EXPECT_EQ(out->KeyPair->String(), "{\n  PrivateKey: <sensitive>,\n  PublicKey: \"pub-1\"\n}");
  EXPECT_EQ(out->String().find("priv-secret-1"), std::string::npos);
}

}  // namespace
