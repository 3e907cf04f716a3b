// The debug dumps of requests and responses, byte for byte, with secrets
// masked in headers and bodies.
#include "tests/sdkpipeline/pipeline_fixture.h"

namespace sdktest {
namespace {

const std::string kReqOpen = "DEBUG: Request svc/Op Details:\n---[ REQUEST POST-SIGN ]-----------------------------\n";
const std::string kRespOpen = "DEBUG: Response svc/Op Details:\n---[ RESPONSE ]--------------------------------------\n";
const std::string kClose = "\n-----------------------------------------------------";

TEST_F(PipelineTest, DumpsWithBodiesMaskSecrets) {
  const std::string answer =
      R"({"Credentials":{"AccessKeyId":"AKX","SecretAccessKey":"s3cr3t","SessionToken":"tok"},)"
      R"("KeyPair":{"PublicKey":"pub","PrivateKey":"-----BEGIN RSA PRIVATE KEY-----\nMIIE\n-----END RSA PRIVATE KEY-----"}})";
  server.Script({sh::Reply::Status(200, answer)});
  auto c = MakeClient([](kez::Config& cfg) { cfg.WithLogLevel(kez::LogDebugWithHTTPBody); });
  auto out = std::make_shared<Body>();
  auto r = NewRequest(*c, "POST", "/op?X-Vup-Security-Token=tok&a=1", out);
  const std::string sent = R"({"Name":"x","Password":"hunter2"})";
  r->SetStringBody(sent);
  ASSERT_EQ(r->Send(), nullptr);

  // The body still reached the service and the decoder, unmasked.
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].Body, sent);
  EXPECT_EQ(out->text, answer);

  const std::string host = server.URL().substr(7);
  auto lines = Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], kReqOpen + "POST /op?X-Vup-Security-Token=****&a=1 HTTP/1.1\r\nHost: " + host +
                          "\r\nAuthorization: ****\r\nUser-Agent: " + reqs[0].Header("User-Agent") +
                          "\r\nX-Vup-Security-Token: ****\r\nContent-Length: " + std::to_string(sent.size()) +
                          "\r\n\r\n" + R"({"Name":"x","Password":"****"})" + kClose);
  EXPECT_EQ(lines[1], kRespOpen + "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(answer.size()) +
                          "\r\n\r\n" + kClose);
  EXPECT_EQ(lines[2], R"({"Credentials":{"AccessKeyId":"AKX","SecretAccessKey":"****","SessionToken":"****"},)"
                      R"("KeyPair":{"PublicKey":"pub","PrivateKey":"****"}})");
}

TEST_F(PipelineTest, DebugLevelAloneLogsHeadsPerAttempt) {
  // The reset comes first: on a reused connection curl would retry by itself.
  server.Script({sh::Reply::ResetConnection(), sh::Reply::Status(500, R"({"__type":"X"})"), sh::Reply::Status(200)});
  auto c = MakeClient([](kez::Config& cfg) { cfg.WithLogLevel(kez::LogDebug); });
  auto r = NewRequest(*c);
  r->SetStringBody("payload");
  ASSERT_EQ(r->Send(), nullptr);
  int requests = 0, responses = 0;
  for (const auto& l : Lines()) {
    EXPECT_EQ(l.find("payload"), std::string::npos);
    if (l.rfind(kReqOpen, 0) == 0) requests++;
    if (l.rfind(kRespOpen, 0) == 0) responses++;
  }
  EXPECT_EQ(requests, 3);
  EXPECT_EQ(responses, 2);  // the reset attempt never reached a decoder
}

TEST_F(PipelineTest, NothingIsLoggedBelowDebug) {
  auto c = MakeClient([](kez::Config& cfg) { cfg.WithLogLevel(kez::LogOff); });
  ASSERT_EQ(NewRequest(*c)->Send(), nullptr);
  EXPECT_TRUE(Lines().empty());
}

TEST(MaskBodySecrets, Forms) {
  struct Case {
    const char* name;
    std::string in, want;
  };
  Case cases[] = {
      {"json nested", R"({"a":{"secret_key" : "x\"y"},"b":"c"})", R"({"a":{"secret_key" : "****"},"b":"c"})"},
      {"json non-string value kept", R"({"Token":5,"PrivateKey":null})", R"({"Token":5,"PrivateKey":null})"},
      {"xml", "<R><SecretAccessKey>abc</SecretAccessKey><Id>1</Id></R>",
       "<R><SecretAccessKey>****</SecretAccessKey><Id>1</Id></R>"},
      {"form", "Action=AssumeRole&WebIdentityToken=abc&Password=p&Name=n",
       "Action=AssumeRole&WebIdentityToken=****&Password=****&Name=n"},
      {"identity assertion", "Action=AssumeRoleWithSAML&SAMLAssertion=PHNhbWw%2B", "Action=AssumeRoleWithSAML&SAMLAssertion=****"},
      {"bare pem", "key:\n-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n",
       "key:\n-----BEGIN PRIVATE KEY-----****-----END PRIVATE KEY-----\n"},
      {"certificate kept", "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----",
       "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----"},
      {"plain text", "hello", "hello"},
  };
  for (const auto& c : cases) EXPECT_EQ(kez::client::MaskBodySecrets(c.in), c.want) << c.name;
}

}  // namespace
}  // namespace sdktest
