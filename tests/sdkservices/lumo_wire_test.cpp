// The single-sign-on portal client on the wire against a loopback stand-in:
// every operation unsigned with the access token in its header, the query
// keys and pages, the discarded body of Logout, the four typed errors and
// the input checks; the token never shows in a debug dump or a text form.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kez-sdk/service/lumo/lumo.h"
#include "tests/sdkgen/wire_fixture.h"

namespace {

namespace srv = tests::support::scriptedhttp;
using sdkgentest::Wire;

const char* kToken = "bearer-token-0123456789";

std::shared_ptr<lumo::GetRoleCredentialsInput> RoleCredentialsInput() {
  auto in = std::make_shared<lumo::GetRoleCredentialsInput>();
  in->SetAccessToken(kToken).SetAccountId("012345678901").SetRoleName("Dev Ops");
  return in;
}

void ExpectUnsignedWithToken(const srv::RecordedRequest& r) {
  EXPECT_FALSE(r.HasHeader("Authorization"));
  EXPECT_FALSE(r.HasHeader("X-Vup-Date"));
  EXPECT_EQ(r.Header("x-vup-lumo_bearer_token"), kToken);
}

TEST_F(Wire, LumoRoleCredentialsAreFetchedUnsignedWithTheTokenInItsHeader) {
  server.Script({srv::Reply::Status(200, R"({"roleCredentials":{"accessKeyId":"ASIA1","secretAccessKey":"sk",)"
                                         R"("sessionToken":"st","expiration":1893553445123}})")});
  lumo::Lumo c(Cfg());  // the configuration has keys: they must not be used
  auto [out, err] = c.GetRoleCredentials(RoleCredentialsInput());
  ASSERT_EQ(err, nullptr) << err->What();
  auto r = server.Requests().at(0);
  EXPECT_EQ(r.Method, "GET");
  EXPECT_EQ(r.Target, "/federation/credentials?account_id=012345678901&role_name=Dev+Ops");
  EXPECT_EQ(r.Body, "");
  EXPECT_FALSE(r.HasHeader("Content-Type"));
  ExpectUnsignedWithToken(r);
  ASSERT_NE(out->RoleCredentials, nullptr);
  EXPECT_EQ(out->RoleCredentials->AccessKeyId, "ASIA1");
  EXPECT_EQ(out->RoleCredentials->SecretAccessKey, "sk");
  EXPECT_EQ(out->RoleCredentials->SessionToken, "st");
  EXPECT_EQ(out->RoleCredentials->Expiration, 1893553445123);
}

TEST_F(Wire, LumoPagesCarryTheNextTokenAndTheLimit) {
  server.Script({srv::Reply::Status(200, R"({"accountList":[{"accountId":"1","accountName":"a","emailAddress":"a@x"}],)"
                                         R"("nextToken":"n 1"})"),
                 srv::Reply::Status(200, R"({"accountList":[{"accountId":"2"}]})"),
                 srv::Reply::Status(200, R"({"roleList":[{"accountId":"1","roleName":"r1"}],"nextToken":"t2"})"),
                 srv::Reply::Status(200, R"({"roleList":[{"accountId":"1","roleName":"r2"}],"nextToken":""})")});
  lumo::Lumo c(Cfg());
  auto accounts = std::make_shared<lumo::ListAccountsInput>();
  accounts->SetAccessToken(kToken).SetMaxResults(5);
  std::vector<std::string> seen;
  std::vector<bool> last;
  auto err = c.ListAccountsPages(accounts, [&](lumo::ListAccountsOutput& page, bool isLast) {
    for (auto a : page.AccountList) seen.push_back(*a->AccountId);
    last.push_back(isLast);
    return true;
  });
  ASSERT_EQ(err, nullptr) << err->What();
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(last, (std::vector<bool>{false, true}));
  EXPECT_FALSE(accounts->NextToken) << "the caller's input is not changed";

  auto roles = std::make_shared<lumo::ListAccountRolesInput>();
  roles->SetAccessToken(kToken).SetAccountId("1");
  seen.clear();
  last.clear();
  err = c.ListAccountRolesPages(roles, [&](lumo::ListAccountRolesOutput& page, bool isLast) {
    for (auto r : page.RoleList) seen.push_back(*r->RoleName);
    last.push_back(isLast);
    return true;
  });
  ASSERT_EQ(err, nullptr) << err->What();
  EXPECT_EQ(seen, (std::vector<std::string>{"r1", "r2"}));
  EXPECT_EQ(last, (std::vector<bool>{false, true})) << "an empty next token ends the walk";

  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 4u);
  EXPECT_EQ(reqs[0].Target, "/assignment/accounts?max_result=5");
  EXPECT_EQ(reqs[1].Target, "/assignment/accounts?max_result=5&next_token=n+1");
  EXPECT_EQ(reqs[2].Target, "/assignment/roles?account_id=1");
  EXPECT_EQ(reqs[3].Target, "/assignment/roles?account_id=1&next_token=t2");
  for (const auto& r : reqs) ExpectUnsignedWithToken(r);
}

TEST_F(Wire, LumoLogoutDiscardsWhateverBodyComesBack) {
  server.Script({srv::Reply::Status(200, R"({"unexpected":"body"})")});
  lumo::Lumo c(Cfg());
  auto in = std::make_shared<lumo::LogoutInput>();
  in->SetAccessToken(kToken);
  auto [req, out] = c.LogoutRequest(in);
  for (const auto& h : req->Handlers.Unmarshal.Items()) EXPECT_NE(h.Name, "kezsdk.restjson.Unmarshal");
  auto [out2, err] = c.Logout(in);
  ASSERT_EQ(err, nullptr) << err->What();
  ASSERT_NE(out2, nullptr);
  EXPECT_EQ(out2->String(), "{\n\n}");
  auto r = server.Requests().at(0);
  EXPECT_EQ(r.Method, "POST");
  EXPECT_EQ(r.Target, "/logout");
  EXPECT_EQ(r.Body, "");
  ExpectUnsignedWithToken(r);
}

TEST_F(Wire, LumoErrorsArriveAsTheirTypes) {
  lumo::Lumo c(Cfg());
  const char* codes[] = {"InvalidRequestException", "ResourceNotFoundException", "TooManyRequestsException",
                         "UnauthorizedException"};
  for (const char* code : codes) {
    SCOPED_TRACE(code);
    server.Script({srv::Reply::Status(401, R"({"message":"no way"})")
                       .Header("X-Vupn-Errortype", code)
                       .Header("X-Vupn-Requestid", "rid-7")});
    auto [out, err] = c.GetRoleCredentials(RoleCredentialsInput());
    auto exc = kez::kezerr::AsShared<kez::protocol::shape::Exception>(err);
    ASSERT_NE(exc, nullptr) << (err ? err->What() : "no error");
    EXPECT_EQ(exc->Code(), code);
    EXPECT_EQ(exc->What(), std::string(code) + ": no way");
    EXPECT_EQ(exc->OrigErr(), nullptr);
    EXPECT_EQ(exc->StatusCode(), 401);
    EXPECT_EQ(exc->RequestID(), "rid-7");
  }
  server.Script({srv::Reply::Status(401, R"({"code":"UnauthorizedException","message":"m"})")});
  auto bodyCoded = c.GetRoleCredentials(RoleCredentialsInput()).second;
  EXPECT_NE(kez::kezerr::AsShared<lumo::UnauthorizedException>(bodyCoded), nullptr) << "the code may come in the body";

  server.Script({srv::Reply::Status(500, R"({"message":"odd"})").Header("X-Vupn-Errortype", "OtherFault")});
  auto [out, err] = c.GetRoleCredentials(RoleCredentialsInput());
  auto f = kez::kezerr::As<kez::kezerr::RequestFailure>(err);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(kez::kezerr::AsShared<kez::protocol::shape::Exception>(err), nullptr);
  EXPECT_EQ(f->Code(), "OtherFault");
  EXPECT_EQ(f->Message(), "odd");
  EXPECT_EQ(f->StatusCode(), 500);
}

TEST_F(Wire, LumoInvalidInputIsNeverSent) {
  lumo::Lumo c(Cfg());
  auto [out, err] = c.GetRoleCredentials(nullptr);
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->What(),
            "InvalidParameter: 3 validation error(s) found.\n"
            "- missing required field, GetRoleCredentialsInput.AccessToken.\n"
            "- missing required field, GetRoleCredentialsInput.AccountId.\n"
            "- missing required field, GetRoleCredentialsInput.RoleName.\n");
  auto list = std::make_shared<lumo::ListAccountRolesInput>();
  list->SetAccessToken(kToken).SetAccountId("1").SetMaxResults(0);
  EXPECT_EQ(c.ListAccountRoles(list).second->What(),
            "InvalidParameter: 1 validation error(s) found.\n"
            "- minimum field value of 1, ListAccountRolesInput.MaxResults.\n");
  EXPECT_EQ(kez::kezerr::CodeOf(c.Logout(nullptr).second), "InvalidParameter");
  EXPECT_EQ(kez::kezerr::CodeOf(c.ListAccounts(nullptr).second), "InvalidParameter");
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(Wire, LumoTokensNeverShowInDumpsOrTextForms) {
  std::mutex mu;
  std::vector<std::string> lines;
  server.Script({srv::Reply::Status(200, R"({"roleCredentials":{"accessKeyId":"ASIA1","secretAccessKey":"sk-secret",)"
                                         R"("sessionToken":"st-secret","expiration":1}})")});
  lumo::Lumo c(Cfg([&](kez::Config& cfg) {
    cfg.WithLogLevel(kez::LogDebugWithHTTPBody).WithLogger(std::make_shared<kez::LoggerFunc>([&](const std::string& l) {
      std::lock_guard g(mu);
      lines.push_back(l);
    }));
  }));
  ASSERT_EQ(c.GetRoleCredentials(RoleCredentialsInput()).second, nullptr);
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  EXPECT_NE(all.find("GET /federation/credentials"), std::string::npos) << all;
  for (const char* secret : {kToken, "sk-secret", "st-secret"}) EXPECT_EQ(all.find(secret), std::string::npos) << all;

  EXPECT_EQ(RoleCredentialsInput()->String().find(kToken), std::string::npos);
  EXPECT_NE(RoleCredentialsInput()->String().find("AccessToken: <sensitive>"), std::string::npos);
  lumo::RoleCredentials rc;
  rc.SetSecretAccessKey("sk-secret").SetSessionToken("st-secret").SetAccessKeyId("ASIA1");
  EXPECT_EQ(rc.String(), "{\n  AccessKeyId: \"ASIA1\",\n  SecretAccessKey: <sensitive>,\n  SessionToken: <sensitive>\n}");
}

}  // namespace
