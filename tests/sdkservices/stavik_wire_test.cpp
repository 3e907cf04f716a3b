// The security-token client on the wire against a loopback stand-in: each
// operation's form exactly as received, its signature checked by the tests'
// own HMAC chain (or its absence for the two unsigned operations), the XML
// answers decoded, error documents as coded failures, the client's retried
// code and the input checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kez-sdk/service/stavik/stavik.h"
#include "tests/sdkgen/wire_fixture.h"
#include "tests/support/servicestandins/signature_check.h"

namespace {

using namespace std::chrono_literals;
namespace sh = kez::protocol::shape;
namespace srv = tests::support::scriptedhttp;
using sdkgentest::Make;
using sdkgentest::Wire;

const char* kRole = "trinq:kez:grel::123456789012:role/r";
const char* kRoleForm = "trinq%3Akez%3Agrel%3A%3A123456789012%3Arole%2Fr";
const char* kCredsXML =
    "<Credentials><AccessKeyId>ASIA0000000000000001</AccessKeyId><SecretAccessKey>sk</SecretAccessKey>"
    "<SessionToken>st</SessionToken><Expiration>2030-01-02T03:04:05Z</Expiration></Credentials>";

std::string Answer(const std::string& op, const std::string& result) {
  return "<" + op + "Response><" + op + "Result>" + result + "</" + op + "Result><ResponseMetadata><RequestId>rid" +
         "</RequestId></ResponseMetadata></" + op + "Response>";
}

// The form's fields in key order, as the query protocol writes them.
std::string SortedForm(const std::string& form) {
  std::vector<std::pair<std::string, std::string>> fields;
  for (size_t i = 0; i <= form.size();) {
    size_t amp = std::min(form.find('&', i), form.size());
    std::string f = form.substr(i, amp - i);
    fields.emplace_back(f.substr(0, f.find('=')), f);
    i = amp + 1;
  }
  std::stable_sort(fields.begin(), fields.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string out;
  for (const auto& [k, f] : fields) out += (out.empty() ? "" : "&") + f;
  return out;
}

class StavikWire : public Wire {
 protected:
  void ExpectSigned(const srv::RecordedRequest& r) {
    auto st = tests::support::servicestandins::VerifySignature(r, {"AKID", "SECRET", "r1", "stavik"});
    EXPECT_TRUE(st) << st.error().What();
  }
};

TEST_F(StavikWire, EveryOperationIsExactOnTheWire) {
  struct Case {
    std::string op;
    std::function<kez::kezerr::Err(const stavik::Stavik&)> call;  // checks the decoded answer itself
    std::string form;  // without Action and Version
    std::string result;
    bool isSigned = true;
  };
  const Case cases[] = {
      {"AssumeRole",
       [](const stavik::Stavik& c) {
         auto tag = Make<stavik::Tag>([](auto& t) { t.SetKey("k").SetValue("v"); });
         auto [out, err] = c.AssumeRole(Make<stavik::AssumeRoleInput>([&](auto& in) {
           in.SetRoleTrinq(kRole).SetRoleSessionName("s1").SetTags({tag}).SetTransitiveTagKeys({"k", "k2"});
         }));
         if (!err) {
           EXPECT_EQ(out->Credentials->AccessKeyId, "ASIA0000000000000001");
           EXPECT_EQ(out->Credentials->Expiration, sh::TimePoint(std::chrono::seconds(1893553445)));
           EXPECT_EQ(out->AssumedRoleUser->AssumedRoleId, "AROA:s1");
           EXPECT_EQ(out->PackedPolicySize, 6);
         }
         return err;
       },
       std::string("RoleSessionName=s1&RoleTrinq=") + kRoleForm +
           "&Tags.member.1.Key=k&Tags.member.1.Value=v&TransitiveTagKeys.member.1=k&TransitiveTagKeys.member.2=k2",
       std::string(kCredsXML) + "<AssumedRoleUser><Trinq>" + kRole +
           "</Trinq><AssumedRoleId>AROA:s1</AssumedRoleId></AssumedRoleUser><PackedPolicySize>6</PackedPolicySize>"},
      {"AssumeRoleWithSAML",
       [](const stavik::Stavik& c) {
         auto [out, err] = c.AssumeRoleWithSAML(Make<stavik::AssumeRoleWithSAMLInput>([](auto& in) {
           in.SetPrincipalTrinq("trinq:kez:grel::123456789012:saml-provider/p").SetRoleTrinq(kRole).SetSAMLAssertion(
               "PHNhbWw+");
           in.SetDurationSeconds(900).SetPolicyTrinqs(
               {Make<stavik::PolicyDescriptorType>([](auto& p) { p.SetTrinq("trinq:kez:grel::aws:policy/ro"); })});
         }));
         if (!err) {
           EXPECT_EQ(out->Issuer, "https://idp.example/");
           EXPECT_EQ(out->Credentials->SessionToken, "st");
         }
         return err;
       },
       std::string("DurationSeconds=900&PolicyTrinqs.member.1.trinq=trinq%3Akez%3Agrel%3A%3Aaws%3Apolicy%2Fro"
                   "&PrincipalTrinq=trinq%3Akez%3Agrel%3A%3A123456789012%3Asaml-provider%2Fp&RoleTrinq=") +
           kRoleForm + "&SAMLAssertion=PHNhbWw%2B",
       std::string(kCredsXML) + "<Issuer>https://idp.example/</Issuer><SubjectType>persistent</SubjectType>", false},
      {"AssumeRoleWithWebIdentity",
       [](const stavik::Stavik& c) {
         auto [out, err] = c.AssumeRoleWithWebIdentity(Make<stavik::AssumeRoleWithWebIdentityInput>([](auto& in) {
           in.SetRoleTrinq(kRole).SetRoleSessionName("web").SetWebIdentityToken("eyJ0b2tlbiJ9").SetProviderId(
               "idp.example");
         }));
         if (!err) {
           EXPECT_EQ(out->SubjectFromWebIdentityToken, "subject-1");
           EXPECT_EQ(out->Provider, "idp.example");
         }
         return err;
       },
       std::string("ProviderId=idp.example&RoleSessionName=web&RoleTrinq=") + kRoleForm +
           "&WebIdentityToken=eyJ0b2tlbiJ9",
       std::string(kCredsXML) + "<SubjectFromWebIdentityToken>subject-1</SubjectFromWebIdentityToken>"
                                "<Provider>idp.example</Provider>",
       false},
      {"DecodeAuthorizationMessage",
       [](const stavik::Stavik& c) {
         auto [out, err] = c.DecodeAuthorizationMessage(
             Make<stavik::DecodeAuthorizationMessageInput>([](auto& in) { in.SetEncodedMessage("m&=x"); }));
         if (!err) {
           EXPECT_EQ(out->DecodedMessage, R"({"allowed":false})");
         }
         return err;
       },
       "EncodedMessage=m%26%3Dx", "<DecodedMessage>{&quot;allowed&quot;:false}</DecodedMessage>"},
      {"GetAccessKeyInfo",
       [](const stavik::Stavik& c) {
         auto [out, err] = c.GetAccessKeyInfo(
             Make<stavik::GetAccessKeyInfoInput>([](auto& in) { in.SetAccessKeyId("AKIA000000000000EXMP"); }));
         if (!err) {
           EXPECT_EQ(out->Account, "123456789012");
         }
         return err;
       },
       "AccessKeyId=AKIA000000000000EXMP", "<Account>123456789012</Account>"},
      {"GetCallerIdentity",
       [](const stavik::Stavik& c) {
         auto [out, err] = c.GetCallerIdentity(nullptr);
         if (!err) {
           EXPECT_EQ(out->Account, "123456789012");
           EXPECT_EQ(out->UserId, "AIDA1");
           EXPECT_EQ(out->Trinq, "trinq:kez:grel::123456789012:user/u");
         }
         return err;
       },
       "",
       "<Trinq>trinq:kez:grel::123456789012:user/u</Trinq><UserId>AIDA1</UserId><Account>123456789012</Account>"},
      {"GetFederationToken",
       [](const stavik::Stavik& c) {
         auto [out, err] = c.GetFederationToken(Make<stavik::GetFederationTokenInput>([](auto& in) {
           in.SetName("fed").SetPolicy("{}").SetTags(
               {Make<stavik::Tag>([](auto& t) { t.SetKey("team").SetValue("qa"); })});
         }));
         if (!err) {
           EXPECT_EQ(out->FederatedUser->FederatedUserId, "123456789012:fed");
         }
         return err;
       },
       "Name=fed&Policy=%7B%7D&Tags.member.1.Key=team&Tags.member.1.Value=qa",
       std::string(kCredsXML) + "<FederatedUser><Trinq>trinq:kez:stavik::123456789012:federated-user/fed</Trinq>"
                                "<FederatedUserId>123456789012:fed</FederatedUserId></FederatedUser>"},
      {"GetSessionToken",
       [](const stavik::Stavik& c) {
         auto [out, err] = c.GetSessionToken(Make<stavik::GetSessionTokenInput>(
             [](auto& in) { in.SetDurationSeconds(3600).SetSerialNumber("serial-0001").SetTokenCode("123456"); }));
         if (!err) {
           EXPECT_EQ(out->Credentials->SecretAccessKey, "sk");
         }
         return err;
       },
       "DurationSeconds=3600&SerialNumber=serial-0001&TokenCode=123456", kCredsXML},
  };
  stavik::Stavik c(Cfg());
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& tc = cases[i];
    SCOPED_TRACE(tc.op);
    server.Script({srv::Reply::Status(200, Answer(tc.op, tc.result)).Header("X-Vupn-Requestid", "rid")});
    auto err = tc.call(c);
    ASSERT_EQ(err, nullptr) << err->What();
    auto r = server.Requests().at(i);
    EXPECT_EQ(r.Method, "POST");
    EXPECT_EQ(r.Target, "/");
    EXPECT_EQ(r.Header("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
    EXPECT_EQ(r.Body, SortedForm("Action=" + tc.op + (tc.form.empty() ? "" : "&" + tc.form) + "&Version=2011-06-15"));
    if (tc.isSigned) {
      ExpectSigned(r);
    } else {
      EXPECT_FALSE(r.HasHeader("Authorization"));
      EXPECT_FALSE(r.HasHeader("X-Vup-Security-Token"));
    }
  }
}

TEST_F(StavikWire, AnErrorDocumentIsACodedFailureWithStatusAndRequestId) {
  server.Script({srv::Reply::Status(403, "<ErrorResponse><Error><Type>Sender</Type><Code>AccessDenied</Code>"
                                         "<Message>  not allowed \n</Message></Error><RequestId>rid-doc</RequestId>"
                                         "</ErrorResponse>")
                     .Header("X-Vupn-Requestid", "rid-hdr")});
  stavik::Stavik c(Cfg());
  auto [out, err] = c.GetCallerIdentity(nullptr);
  ASSERT_NE(err, nullptr);
  auto f = kez::kezerr::As<kez::kezerr::RequestFailure>(err);
  ASSERT_NE(f, nullptr) << err->What();
  EXPECT_EQ(f->Code(), "AccessDenied");
  EXPECT_EQ(f->Message(), "not allowed");
  EXPECT_EQ(f->StatusCode(), 403);
  EXPECT_EQ(f->RequestID(), "rid-doc");
  EXPECT_NE(out, nullptr) << "the output record comes back also on failure";
}

TEST_F(StavikWire, EveryRequestRetriesTheIdentityProvidersFault) {
  stavik::Stavik c(Cfg());
  const std::vector<std::function<std::unique_ptr<kez::request::Request>()>> makers = {
      [&] { return c.AssumeRoleRequest(nullptr).first; },
      [&] { return c.AssumeRoleWithSAMLRequest(nullptr).first; },
      [&] { return c.AssumeRoleWithWebIdentityRequest(nullptr).first; },
      [&] { return c.DecodeAuthorizationMessageRequest(nullptr).first; },
      [&] { return c.GetAccessKeyInfoRequest(nullptr).first; },
      [&] { return c.GetCallerIdentityRequest(nullptr).first; },
      [&] { return c.GetFederationTokenRequest(nullptr).first; },
      [&] { return c.GetSessionTokenRequest(nullptr).first; },
  };
  for (const auto& make : makers) {
    EXPECT_EQ(make()->RetryErrorCodes, std::vector<std::string>{"IDPCommunicationError"});
  }
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(StavikWire, TheIdentityProvidersFaultIsRetriedToTheLimitAndOnlyThatCode) {
  auto fault = [](const std::string& code) {
    return srv::Reply::Status(400, "<ErrorResponse><Error><Code>" + code + "</Code><Message>idp</Message></Error>"
                                   "<RequestId>r</RequestId></ErrorResponse>");
  };
  server.SetDefault(fault("IDPCommunicationError"));
  stavik::Stavik c(Cfg([](kez::Config& cfg) { cfg.WithMaxRetries(2); }));
  auto [out, err] = c.GetCallerIdentity(nullptr);
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(kez::kezerr::CodeOf(err), "IDPCommunicationError");
  EXPECT_EQ(server.Requests().size(), 3u);
  EXPECT_EQ(sleeps.size(), 2u);

  server.SetDefault(fault("IdpCommunicationError"));
  auto [out2, err2] = c.GetCallerIdentity(nullptr);
  EXPECT_EQ(kez::kezerr::CodeOf(err2), "IdpCommunicationError");
  EXPECT_EQ(server.Requests().size(), 4u) << "a code differing in letter case is not retried";
}

TEST_F(StavikWire, InvalidInputFailsBeforeAnythingIsSent) {
  stavik::Stavik c(Cfg());
  auto [out, err] = c.AssumeRole(nullptr);
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->What(),
            "InvalidParameter: 2 validation error(s) found.\n"
            "- missing required field, AssumeRoleInput.RoleTrinq.\n"
            "- missing required field, AssumeRoleInput.RoleSessionName.\n");
  EXPECT_TRUE(server.Requests().empty());
}

TEST(StavikShapes, ChecksFollowTheFieldOrderAndNest) {
  auto longName = [](size_t n) { return std::string(n, 'x'); };
  struct Case {
    std::string name;
    std::shared_ptr<kez::request::Validator> in;
    std::string want;  // the messages, one per line; "" when valid
  };
  auto role = [&](std::function<void(stavik::AssumeRoleInput&)> more) {
    return Make<stavik::AssumeRoleInput>([&](auto& in) {
      in.SetRoleTrinq(kRole).SetRoleSessionName("s1");
      more(in);
    });
  };
  const Case cases[] = {
      {"duration below the minimum", role([](auto& in) { in.SetDurationSeconds(899); }),
       "minimum field value of 900, AssumeRoleInput.DurationSeconds."},
      {"duration at the minimum", role([](auto& in) { in.SetDurationSeconds(900); }), ""},
      {"role name one byte short", Make<stavik::AssumeRoleInput>([&](auto& in) {
         in.SetRoleTrinq(longName(19)).SetRoleSessionName("s1");
       }),
       "minimum field size of 20, AssumeRoleInput.RoleTrinq."},
      {"second policy entry short, unset tag skipped, empty transitive keys pass", role([&](auto& in) {
         in.SetPolicyTrinqs({Make<stavik::PolicyDescriptorType>([&](auto& p) { p.SetTrinq(longName(20)); }),
                             Make<stavik::PolicyDescriptorType>([&](auto& p) { p.SetTrinq(longName(19)); })});
         sh::List<sh::Ref<stavik::Tag>> tags;
         tags.push_back(nullptr);
         in.SetTags(tags).SetTransitiveTagKeys({"", ""});
       }),
       "minimum field size of 20, AssumeRoleInput.PolicyTrinqs[1].Trinq."},
      {"tag with empty key and no value", role([](auto& in) {
         in.SetTags({Make<stavik::Tag>([](auto& t) { t.SetKey(""); })});
       }),
       "minimum field size of 1, AssumeRoleInput.Tags[0].Key.\nmissing required field, AssumeRoleInput.Tags[0].Value."},
      {"empty policy", role([](auto& in) { in.SetPolicy(""); }), "minimum field size of 1, AssumeRoleInput.Policy."},
      {"two-byte character meets a minimum of two", Make<stavik::AssumeRoleInput>([](auto& in) {
         in.SetRoleTrinq(kRole).SetRoleSessionName("\xc3\xa9");
       }),
       ""},
      {"session token with a short code", Make<stavik::GetSessionTokenInput>([](auto& in) { in.SetTokenCode("12345"); }),
       "minimum field size of 6, GetSessionTokenInput.TokenCode."},
      {"empty session token input", std::make_shared<stavik::GetSessionTokenInput>(), ""},
      {"web identity without a token", Make<stavik::AssumeRoleWithWebIdentityInput>([](auto& in) {
         in.SetRoleTrinq(kRole).SetRoleSessionName("s").SetDurationSeconds(899);
       }),
       "minimum field value of 900, AssumeRoleWithWebIdentityInput.DurationSeconds.\n"
       "minimum field size of 2, AssumeRoleWithWebIdentityInput.RoleSessionName.\n"
       "missing required field, AssumeRoleWithWebIdentityInput.WebIdentityToken."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto err = c.in->Validate();
    if (c.want.empty()) {
      EXPECT_EQ(err, nullptr) << err->What();
      continue;
    }
    ASSERT_NE(err, nullptr);
    std::string lines;
    for (const auto& e : std::dynamic_pointer_cast<const kez::request::ErrInvalidParams>(err)->Errs()) {
      lines += (lines.empty() ? "" : "\n") + e->Message();
    }
    EXPECT_EQ(lines, c.want);
  }
  static_assert(!std::is_base_of_v<kez::request::Validator, stavik::GetCallerIdentityInput>);
  static_assert(!std::is_base_of_v<kez::request::Validator, stavik::Credentials>);
}

TEST(StavikShapes, SecretsPrintAsSensitive) {
  stavik::Credentials c;
  c.SetAccessKeyId("ASIA0000000000000001").SetSecretAccessKey("sk").SetSessionToken("st");
  const std::string text = c.String();
  EXPECT_NE(text.find("ASIA0000000000000001"), std::string::npos) << text;
  EXPECT_EQ(text.find("sk"), std::string::npos) << text;
  EXPECT_EQ(text.find("st,"), std::string::npos) << text;
  EXPECT_NE(text.find("SecretAccessKey: <sensitive>"), std::string::npos) << text;
  EXPECT_NE(text.find("SessionToken: <sensitive>"), std::string::npos) << text;
  stavik::AssumeRoleWithWebIdentityInput in;
  in.SetWebIdentityToken("eyJ0b2tlbiJ9");
  EXPECT_EQ(in.String().find("eyJ0b2tlbiJ9"), std::string::npos);
}

// The endpoint table's signing name wins only when it gave one explicitly.
TEST_F(StavikWire, TheDefaultSigningNameReplacesAnEmptyOrDerivedOne) {
  struct Case {
    std::string name, derived;
    bool isDerived;
    std::string want;
  };
  const Case cases[] = {{"empty", "", false, "stavik"}, {"derived", "sts2", true, "stavik"}, {"explicit", "sts2", false, "sts2"}};
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    sdkgentest::FixedConfigProvider p;
    p.cfg = Cfg();
    p.cfg.SigningName = tc.derived;
    p.cfg.SigningNameDerived = tc.isDerived;
    auto c = stavik::Stavik::New(p);
    EXPECT_EQ(p.asked, "stavik");
    EXPECT_EQ(c->Base().ClientInfo.SigningName, tc.want);
    server.Script({srv::Reply::Status(200, Answer("GetCallerIdentity", ""))});
    ASSERT_EQ(c->GetCallerIdentity(nullptr).second, nullptr);
    auto st = tests::support::servicestandins::VerifySignature(server.Requests().back(),
                                                               {"AKID", "SECRET", "r1", tc.want});
    EXPECT_TRUE(st) << st.error().What();
  }
}

}  // namespace
