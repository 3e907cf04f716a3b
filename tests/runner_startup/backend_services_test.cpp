// The runner and the maker's services as a user meets them: the metrics of a
// run arrive signed at the metrics service when the process ends, and
// "list-supported-products" prints what the update service answers.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/testing/scoped_env.h"
#include "base/testing/temp_dir.h"
#include "build_settings.h"
#include "tests/support/runnerinstall/installation.h"
#include "tests/support/servicestandins/signature_check.h"

namespace vytrig::testing {
namespace {

using tests::support::servicestandins::SigningKeys;
using tests::support::servicestandins::VerifySignature;

const char* const kCredentialVariables[] = {"KEZ_ACCESS_KEY_ID", "KEZ_ACCESS_KEY", "KEZ_SECRET_ACCESS_KEY",
                                            "KEZ_SECRET_KEY", "KEZ_SESSION_TOKEN"};
const std::vector<std::string> kTestKeys{"KEZ_ACCESS_KEY_ID=AKIDTEST", "KEZ_SECRET_ACCESS_KEY=test-secret",
                                         "KEZ_SESSION_TOKEN=test-token"};

class BackendServicesTest : public ::testing::Test {
 protected:
  base::testing::ScopedEnv noKeys_{kCredentialVariables};  // only what a test passes reaches the runner
  Installation inst;
};

TEST_F(BackendServicesTest, MetricsOfARunArriveSignedAtExit) {
  auto r = inst.Run({"version"}, kTestKeys);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

  auto uploads = inst.MetricsService().Uploads();
  ASSERT_EQ(uploads.size(), 1u);  // everything of the run went out in the final flush
  auto verified = VerifySignature(
      uploads[0], SigningKeys{"AKIDTEST", "test-secret", build_settings::kMetricsServiceRegion, "qorin-vytrig"});
  EXPECT_TRUE(verified) << verified.error().What();
  EXPECT_EQ(uploads[0].Header("X-Vup-Security-Token"), "test-token");

  auto doc = nlohmann::json::parse(uploads[0].Body);
  const auto& header = doc["header"]["dimensions"];
  EXPECT_EQ(header["host_os"], "linux");
  EXPECT_EQ(header["host_arch"], "amd64");
  EXPECT_EQ(header["vyt_version"], build_settings::kVytVersion);
  EXPECT_TRUE(header["num_cpus"].is_number_integer());
  EXPECT_FALSE(header["execution_id"].get<std::string>().empty());
  std::vector<std::string> names;
  for (const auto& m : doc["payload"]) names.push_back(m["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"vyt_start", "installed_suite_info", "cmd_version"}));

  std::string log = base::testing::ReadFile(inst.OnlyRunFolder() + "/logs/metrics.log");
  EXPECT_NE(log.find("Sending last metrics"), std::string::npos) << log;
  EXPECT_EQ(log.find("test-secret"), std::string::npos);
}

TEST_F(BackendServicesTest, WithoutCredentialsMetricsGoOutUnsigned) {
  inst.MetricsService().Server().SetDefault(tests::support::scriptedhttp::Reply::Status(403, "missing token"));
  auto r = inst.Run({"version"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  auto uploads = inst.MetricsService().Uploads();
  ASSERT_EQ(uploads.size(), 1u);  // refused, not retried
  EXPECT_FALSE(uploads[0].HasHeader("Authorization"));
}

TEST_F(BackendServicesTest, ListSupportedProducts) {
  struct Case {
    const char* name;
    bool suite;    // a Zlk suite is installed
    int status;    // the service's answer; 0: no service
    std::string body;
    int code;
    std::string out;
  };
  const std::string table =
      "For Vyt 4.9.0, supported versions of Zelkos and test suites are:\n"
      "+================+===================+\n"
      "| Zelkos Version | TestSuite Version |\n"
      "+================+===================+\n"
      "| 202210.00      | 1.0.0             |\n"
      "| 202210.01      | 1.0.1             |\n"
      "+================+===================+\n";
  const Case cases[] = {
      {"table",
       true,
       200,
       R"({"Success":true,"SupportedVersions":[{"ProductVersion":"202210.01","TestSuiteVersion":"1.0.1"},
                                              {"ProductVersion":"202210.00","TestSuiteVersion":"1.0.0"}]})",
       0,
       table},
      {"refused", true, 403, R"({"Success":false,"Message":"not allowed for this account"})", 1,
       "not allowed for this account\n"},
      {"no service", true, 0, "", 1, "unable to reach vytrig service, please try again later\n"},
      {"no suite", false, 200, "{}", 1,
       "This command is only applicable for Qorin Vytrig for Zelkos and Qorin Vytrig for Thornmoss products.\n"},
  };
  ASSERT_EQ(std::string(build_settings::kVytVersion), "4.9.0");
  for (const auto& c : cases) {
    Installation in;
    if (c.suite) std::filesystem::create_directories(in.Root() + "/tests/Zlk_1.0.0");
    if (c.status == 0) {
      in.UpdateService().Server().Stop();
    } else {
      in.UpdateService().Answer("supportedversion", c.status, c.body);
    }
    auto r = in.Run({"list-supported-products"}, kTestKeys);
    EXPECT_EQ(r.exitCode, c.code) << c.name << "\n" << r.out << r.err;
    EXPECT_EQ(r.out, c.out) << c.name;
    if (c.status != 0 && c.suite) {
      auto requests = in.UpdateService().Requests();
      ASSERT_EQ(requests.size(), 1u) << c.name;
      EXPECT_EQ(requests[0].Target, "/prod/supportedversion?HostOs=linux&KrwdVersion=4.9.0&TestSuiteType=Zlk");
      auto verified =
          VerifySignature(requests[0], SigningKeys{"AKIDTEST", "test-secret", "us-east-1", "qorin-vytrig"});
      EXPECT_TRUE(verified) << c.name << ": " << verified.error().What();
    }
  }
}

}  // namespace
}  // namespace vytrig::testing
