// The runner's two queries of the update service against its loopback
// stand-in: the update check with its prompt and metric, and the
// supported-products listing.
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"
#include "kez-sdk/kez/credentials/static_provider.h"
#include "kez-sdk/kez/transport/curl_client.h"
#include "tests/support/servicestandins/metrics_service.h"
#include "tests/support/servicestandins/signature_check.h"
#include "tests/support/servicestandins/update_service.h"
#include "tests/update_service/scoped_settings.h"
#include "vytrig/buildConfigurations/build_configurations.h"
#include "vytrig/common/credentials/v2_provider.h"
#include "vytrig/metrics/types/metric_client.h"
#include "vytrig/supportedproducts/supported_products.h"
#include "vytrig/versionupdate/version_update.h"

namespace vytrig {
namespace {

using namespace std::chrono_literals;
using tests::support::scriptedhttp::Reply;
using tests::support::servicestandins::MetricsService;
using testing::kKeys;
using testing::ScopedBuild;
using testing::ScopedKeys;
using tests::support::servicestandins::UpdateService;
using tests::support::servicestandins::VerifySignature;

std::string LatestVyt(const std::string& version) {
  return R"({"Success":true,"Message":"","LatestKrwd":{"Version":")" + version + R"(","TestSuiteVersion":"1.0.0"}})";
}

struct UpdateCheck {
  base::testing::TempDir tmp;
  UpdateService updates;
  MetricsService metricsService;
  ScopedBuild build{updates.BaseUri()};
  ScopedKeys keys;
  config::Config conf;
  metrics::MetricClientPtr metrics = metrics::NewMetricClient(
      std::make_shared<metrics::V4Signer>(
          credentials::NewV2CredentialsProvider(kez::credentials::NewStaticCredentials("a", "b", ""))),
      metricsService.Url(), "us-east-1", "qorin-vytrig", 300s, std::make_shared<kez::transport::CurlClient>());

  UpdateCheck() {
    std::filesystem::create_directories(tmp / "tests/Zlk_1.0.0");
    conf.TestPath = tmp / "tests";
    conf.AuthInfo = std::make_shared<config::Auth>(config::Auth{"environment", {}});
  }

  // The one status metric sent, or null.
  nlohmann::json StatusMetric() {
    metrics->Finalize();
    auto sent = metricsService.Named("vyt_version_update_status");
    EXPECT_LE(sent.size(), 1u);
    return sent.empty() ? nlohmann::json() : sent[0];
  }
};

TEST(UpdateCheckTest, NewerRunnerIsOfferedAndTheOutcomeSent) {
  struct Case {
    const char* name;
    std::string latest;
    std::string cliInput;
    std::string typed;  // answer to the console prompt when there is no cliInput
    bool want;
    bool prompted;
  };
  const Case cases[] = {
      {"newer, answered n in advance", "4.10.0", "n", "", false, true},
      {"newer, answered y in advance", "4.10.0", "y", "", true, true},
      {"newer, n typed at the prompt", "4.10.0", "", "n\n", false, true},
      {"same version", "4.9.0", "y", "", false, false},
      {"older version", "4.8.9", "", "", false, false},
  };
  for (const auto& c : cases) {
    UpdateCheck f;
    f.updates.Answer("latestvyt", 200, LatestVyt(c.latest));
    int typed[2];
    ASSERT_EQ(::pipe(typed), 0);
    ASSERT_EQ(::write(typed[1], c.typed.data(), c.typed.size()), static_cast<ssize_t>(c.typed.size()));
    ::close(typed[1]);
    versionupdate::Versionupdatestruct v{std::make_shared<cliutils::CliUtil>(cliutils::NewLineReader(typed[0])),
                                         f.updates.BaseUri()};
    ::testing::internal::CaptureStdout();
    bool got = v.ChooseToUpdateVyt(f.conf, *f.metrics, c.cliInput);
    std::string out = ::testing::internal::GetCapturedStdout();
    ::close(typed[0]);

    EXPECT_EQ(got, c.want) << c.name;
    const std::string prompt =
        "Newer version of Kez Qorin Vytrig (Vyt) is available, we recommend you to use latest version of Kez Qorin "
        "Vytrig (Vyt v4.10.0 for Zelkos) and latest Zelkos. \nIf you want to manually download the latest version "
        "of Kez Qorin Vytrig then enter 'y' and then press enter,\nIf you want to continue to run with the existing "
        "version press enter\n";
    EXPECT_EQ(out.find(prompt) != std::string::npos, c.prompted) << c.name << "\n" << out;
    EXPECT_EQ(out.find("Cli input detected, defaulting to: " + c.cliInput + "\n") != std::string::npos,
              c.prompted && !c.cliInput.empty())
        << c.name;
    if (c.prompted && c.cliInput.empty()) {
      EXPECT_NE(out.find("Please respond within 30 seconds"), std::string::npos) << c.name;
    }
    auto metric = f.StatusMetric();
    ASSERT_TRUE(metric.is_object()) << c.name;
    EXPECT_EQ(metric["type"], "PING");
    EXPECT_EQ(metric["dimensions"],
              (nlohmann::json{{"latest_vyt_version", c.latest}, {"userWillUpdate", c.want}, {"vyt_version", "4.9.0"}}))
        << c.name;
    auto requests = f.updates.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Target, "/prod/latestvyt?HostOs=linux&TestSuiteType=Zlk");
    EXPECT_TRUE(VerifySignature(requests[0], kKeys)) << c.name;
  }
}

TEST(UpdateCheckTest, ServiceFailuresLetTheRunGoOnSilently) {
  UpdateCheck f;
  f.updates.Answer("latestvyt", 200, R"({"Success":false,"Message":"denied"})");
  auto log = std::make_shared<logger::MemorySink>();
  logger::SetDefaultLogger(log)->SetLevel(logger::Level::Debug);
  versionupdate::Versionupdatestruct v{nullptr, f.updates.BaseUri()};
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(v.ChooseToUpdateVyt(f.conf, *f.metrics, ""));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(f.StatusMetric().is_null());
  EXPECT_NE(log->Text().find("Failed to get latest Vyt version information: denied"), std::string::npos);
  logger::ResetForTesting();
}

TEST(UpdateCheckTest, LatestVersionQueryFailures) {
  struct Case {
    const char* name;
    Reply reply;
    std::string want;  // the version, or the error
    bool ok;
  };
  const Case cases[] = {
      {"answered", Reply::Status(200, LatestVyt("4.10.0")), "4.10.0", true},
      {"refused", Reply::Status(200, R"({"Success":false,"Message":"denied"})"), "denied", false},
      {"other status", Reply::Status(403, "forbidden"),
       "CheckVersionCompatibility: failed with error, status is 403, error is forbidden", false},
      {"not implemented", Reply::Status(501, "later"),
       "CheckVersionCompatibility: failed with error, status is 501, error is later", false},
      {"server errors until the retries are used up", Reply::Status(500, "oops"),
       "fetching latest vytrig info failed with error : (unable to reach vytrig service, please try again later)",
       false},
      {"not JSON", Reply::Status(200, "oops"), "the update service's answer is not JSON (at byte 1)", false},
      {"wrong type", Reply::Status(200, R"({"Success":"yes"})"),
       "json: cannot read string into field Success of type bool", false},
  };
  for (const auto& c : cases) {
    UpdateService service;
    ScopedBuild build(service.BaseUri());
    service.Answer("latestvyt", c.reply);
    versionupdate::Versionupdatestruct v{nullptr, service.BaseUri()};
    auto got = v.GetLatestVytVersion("Zlk", "linux", kez::credentials::NewStaticCredentials("a", "b", ""));
    ASSERT_EQ(got.has_value(), c.ok) << c.name;
    EXPECT_EQ(got ? *got : got.error().What(), c.want) << c.name;
  }
}

TEST(SupportedProductsTest, QueryOfTheService) {
  struct Case {
    const char* name;
    Reply reply;
    std::vector<supportedproducts::Row> rows;
    std::string error;
  };
  const Case cases[] = {
      {"sorted rows",
       Reply::Status(200, R"({"Success":true,"SupportedVersions":[
           {"ProductVersion":"2.1","TestSuiteVersion":"1.2.0"},{"ProductVersion":"2.0","TestSuiteVersion":"1.0.0"},
           {"ProductVersion":"2.1","TestSuiteVersion":"1.1.0"}]})"),
       {{"2.0", "1.0.0"}, {"2.1", "1.1.0"}, {"2.1", "1.2.0"}},
       ""},
      {"success without versions", Reply::Status(200, R"({"Success":true,"SupportedVersions":[]})"), {}, ""},
      {"no success", Reply::Status(200, R"({"Success":false,"Message":"x"})"), {},
       "No supported products version found"},
      {"refused with a message", Reply::Status(403, R"({"Message":"not allowed"})"), {}, "not allowed"},
      {"refused without JSON", Reply::Status(403, "<html>"), {},
       "the update service's answer is not JSON (at byte 1)"},
  };
  for (const auto& c : cases) {
    UpdateService service;
    ScopedBuild build(service.BaseUri());
    service.Answer("supportedversion", c.reply);
    auto got = supportedproducts::SupportedProductsCheckerStruct{}.GetSupportedProducts(
        config::Config{}, kez::credentials::NewStaticCredentials(kKeys.AccessKeyId, kKeys.SecretAccessKey, ""),
        "4.9.0", "linux", "Zlk");
    if (c.error.empty()) {
      ASSERT_TRUE(got) << c.name << ": " << got.error().What();
      EXPECT_EQ(*got, c.rows) << c.name;
    } else {
      ASSERT_FALSE(got) << c.name;
      EXPECT_EQ(got.error().What(), c.error) << c.name;
    }
    auto requests = service.Requests();
    ASSERT_EQ(requests.size(), 1u) << c.name;
    EXPECT_EQ(requests[0].Target, "/prod/supportedversion?HostOs=linux&KrwdVersion=4.9.0&TestSuiteType=Zlk");
    EXPECT_TRUE(VerifySignature(requests[0], kKeys)) << c.name;
  }
}

}  // namespace
}  // namespace vytrig
