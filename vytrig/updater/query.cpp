// The "testsuite" query of the update service and the decoding of its answer.
#include <fmt/format.h>

#include "KarrowindLibs/kezutils/signed_http.h"
#include "KarrowindLibs/kezutils/sigvApi/sigv_api.h"
#include "build_settings.h"
#include "vytrig/buildConfigurations/build_configurations.h"
#include "vytrig/common/credentials/credentials.h"
#include "vytrig/logger/logger.h"
#include "vytrig/updater/updater.h"

namespace vytrig::updater {
namespace {

constexpr std::chrono::seconds kTestSuiteQueryTimeout{15};

}  // namespace

base::Result<std::string> TestSuiteUpdaterUtils::GetTestSuiteInfoFromBackend(
    const std::string& krwdVersion, const std::string& productVersion, const std::string& testSuiteType,
    const std::string& currentTestSuiteVersion, const config::Config& config) {
  kezutils::sigvapi::Query query{{"KrwdVersion", {krwdVersion}},
                                 {"ProductVersion", {productVersion}},
                                 {"TestSuiteType", {testSuiteType}},
                                 {"TestSuiteVersion", {currentTestSuiteVersion}},
                                 {"HostOs", {"linux"}}};
  auto creds = credentials::GetKezCredentials(config.AuthInfo ? config.AuthInfo->Method : "",
                                              config.AuthInfo ? config.AuthInfo->Creds.Profile : "");
  if (!creds) return base::Fail(creds.error());
  const auto& build = buildconfigurations::Config();
  auto api = kezutils::sigvapi::NewCloudTestSuitesSigVAPIHandle(
      *creds, build.CloudBasedTestSuitesApiUri, build.CloudBasedTestSuitesServiceName,
      kezutils::sigvapi::CloudTestSuitesEndPointType::TestSuite, kTestSuiteQueryTimeout, query);
  if (!api) return base::Fail(api.error());
  auto response = api->Call();
  if (!response) return base::Fail(fmt::format("failed to call service with error : ({})", response.error().What()));
  auto body = kezutils::ReadAndClose(**response);
  if (!body) return base::Fail(body.error());
  const int status = (*response)->StatusCode;
  if (status == 200) return body;
  if (status == 404) return base::Fail("resource not found");
  if (status == 403 && (testSuiteType == "Zlk" || testSuiteType == "Qavn")) {
    return base::Fail(fmt::format("Please update Kez Grel policy template to use cloud test suite using the link {} ",
                                  testSuiteType == "Zlk" ? build_settings::kZlkAccountSetupUrl
                                                         : build_settings::kQavnAccountSetupUrl));
  }
  return base::Fail(fmt::format("fetching latest test suite info failed with error :{}", *body));
}

base::Result<LatestVytInfo> TestSuiteUpdaterUtils::GetLatestVytInfo(const std::string& krwdVersion,
                                                                    const std::string& productVersion,
                                                                    const std::string& testSuiteType,
                                                                    const std::string& currentTestSuiteVersion,
                                                                    const config::Config& config) {
  auto body = GetTestSuiteInfoFromBackend(krwdVersion, productVersion, testSuiteType, currentTestSuiteVersion, config);
  if (!body) return base::Fail(body.error());
  auto doc = kezutils::sigvapi::DecodeAnswer(*body);
  if (!doc) return base::Fail(doc.error());
  auto info = DecodeLatestVytInfo(*doc);
  if (!info) return base::Fail(info.error());
  if (!info->Success) return base::Fail(info->Message);
  if (!info->CurrentTestSuite.Supported) {
    logger::Default()->Info("Current test suite cannot be used for qualification, Please use the latest test suite");
  }
  info->LatestTestSuite.Version = testSuiteType + "_" + info->LatestTestSuite.TestSuiteVersionNumber;
  return info;
}

}  // namespace vytrig::updater
