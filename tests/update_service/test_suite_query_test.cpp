// The "testsuite" query of the test-suite auto-update against the loopback
// stand-in of the update service: what is sent and signed, and what each
// answer becomes.
#include <gtest/gtest.h>

#include "tests/support/servicestandins/update_service.h"
#include "tests/update_service/scoped_settings.h"
#include "vytrig/updater/updater.h"

namespace vytrig {
namespace {

using tests::support::scriptedhttp::Reply;
using tests::support::servicestandins::UpdateService;
using tests::support::servicestandins::VerifySignature;

struct Query {
  UpdateService service;
  testing::ScopedBuild build{service.BaseUri()};
  testing::ScopedKeys keys;
  config::Config conf;
  updater::TestSuiteUpdaterUtils utils{nullptr};

  Query() { conf.AuthInfo = std::make_shared<config::Auth>(config::Auth{"environment", {}}); }
  base::Result<updater::LatestVytInfo> Ask(const std::string& suite = "Zlk") {
    return utils.GetLatestVytInfo("4.9.0", "202406.00", suite, "1.0.0", conf);
  }
};

TEST(TestSuiteQueryTest, SendsASignedQueryAndDecodesTheAnswer) {
  Query q;
  q.service.Answer("testsuite", 200, R"({"success":true,
    "latestTestSuite":{"version":"2.5.0","downloadUri":"https://d.example/Zlk_2.5.0.tar.gz",
                       "configFiles":{"Device":"[]","Config":"{\"a\":1}","Resource":"{}","UserData":""}},
    "CurrentTestSuite":{"Version":"1.0.0","Supported":false,"HasCriticalIssue":true,
                        "ConfigFiles":{"Config":"{\"a\":0}"}},
    "LatestKrwd":{"Version":"4.10.0","TestSuiteVersion":"2.5.0"},"Unknown":[1]})");
  auto got = q.Ask();
  ASSERT_TRUE(got) << got.error().What();
  EXPECT_EQ(got->LatestTestSuite.Version, "Zlk_2.5.0");
  EXPECT_EQ(got->LatestTestSuite.TestSuiteVersionNumber, "2.5.0");
  EXPECT_EQ(got->LatestTestSuite.DownloadUri, "https://d.example/Zlk_2.5.0.tar.gz");
  EXPECT_EQ(got->LatestTestSuite.Config.Device, "[]");
  EXPECT_EQ(got->LatestTestSuite.Config.Config, "{\"a\":1}");
  EXPECT_FALSE(got->CurrentTestSuite.Supported);
  EXPECT_TRUE(got->CurrentTestSuite.HasCriticalIssue);
  EXPECT_EQ(got->CurrentTestSuite.Config.Config, "{\"a\":0}");
  EXPECT_EQ(got->LatestVyt.Version, "4.10.0");

  auto requests = q.service.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Method, "GET");
  EXPECT_EQ(requests[0].Target,
            "/prod/testsuite?HostOs=linux&KrwdVersion=4.9.0&ProductVersion=202406.00&TestSuiteType=Zlk"
            "&TestSuiteVersion=1.0.0");
  EXPECT_TRUE(VerifySignature(requests[0], testing::kKeys));
}

TEST(TestSuiteQueryTest, EachAnswerOfTheServiceBecomesItsError) {
  struct Case {
    const char* name;
    std::string suite;
    Reply reply;
    std::string want;
  };
  const Case cases[] = {
      {"refused with a message", "Zlk", Reply::Status(200, R"({"Success":false,"Message":"no 100% match"})"),
       "no 100% match"},
      {"unknown suite", "Zlk", Reply::Status(404, R"({"Message":"nothing here"})"), "resource not found"},
      {"policy of a Zlk account", "Zlk", Reply::Status(403, "denied"),
       "Please update Kez Grel policy template to use cloud test suite using the link "
       "https://docs.vytrig.invalid/zlk/account-setup "},
      {"policy of a Qavn account", "Qavn", Reply::Status(403, "denied"),
       "Please update Kez Grel policy template to use cloud test suite using the link "
       "https://docs.vytrig.invalid/qavn/account-setup "},
      {"403 of another suite", "Qavn2", Reply::Status(403, "denied"),
       "fetching latest test suite info failed with error :denied"},
      {"other status", "Zlk", Reply::Status(400, "bad query"),
       "fetching latest test suite info failed with error :bad query"},
      {"server errors until the retries are used up", "Zlk", Reply::Status(503, "busy"),
       "failed to call service with error : (unable to reach vytrig service, please try again later)"},
      {"not JSON", "Zlk", Reply::Status(200, "<html>"), "the update service's answer is not JSON (at byte 1)"},
  };
  for (const auto& c : cases) {
    Query q;
    q.service.Answer("testsuite", c.reply);
    auto got = q.Ask(c.suite);
    ASSERT_FALSE(got) << c.name;
    EXPECT_EQ(got.error().What(), c.want) << c.name;
  }
}

TEST(TestSuiteQueryTest, NoCredentialsNoRequest) {
  Query q;
  q.conf.AuthInfo->Method = "keyring";
  auto got = q.Ask();
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().What(), "invalid method used to input kez credentials");
  EXPECT_TRUE(q.service.Requests().empty());
}

}  // namespace
}  // namespace vytrig
