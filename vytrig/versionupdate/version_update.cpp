#include "vytrig/versionupdate/version_update.h"

#include <iostream>

#include <fmt/format.h>

#include "KarrowindLibs/kezutils/signed_http.h"
#include "KarrowindLibs/kezutils/sigvApi/sigv_api.h"
#include "base/jsonio/json_reader.h"
#include "base/strings/strings.h"
#include "vytrig/buildConfigurations/build_configurations.h"
#include "vytrig/cliutils/stdin_relay.h"
#include "vytrig/common/credentials/credentials.h"
#include "vytrig/logger/logger.h"
#include "vytrig/metrics/dimensions.h"
#include "vytrig/suite/version.h"
#include "vytrig/versionupdate/suite_info.h"

namespace vytrig::versionupdate {
namespace {

constexpr std::chrono::seconds kLatestVytTimeout{10};

// The service's answer to "latestvyt".
struct GetVersionMatchResponse {
  std::string Message;
  bool Success = false;
  std::string LatestVersion;  // "LatestKrwd"."Version"

  base::Status Decode(const nlohmann::json& doc) {
    base::jsonio::Reader r;
    r.Text(doc, "Message", Message);
    r.Bool(doc, "Success", Success);
    r.Object(doc, "LatestKrwd", [&](const nlohmann::json& latest) { r.Text(latest, "Version", LatestVersion); });
    return r.Done();
  }
};

}  // namespace

bool Versionupdatestruct::ChooseToUpdateVyt(const config::Config& config, metrics::MetricClient& metrics,
                                            const std::string& cliInput) {
  auto suite = GetSuiteInfo(config.TestPath);
  if (!suite) return false;
  logger::Default()->Info("Automatic updates are supported for this release of Vyt, checking for updates.");
  auto creds = credentials::GetKezCredentials(config.AuthInfo ? config.AuthInfo->Method : "",
                                              config.AuthInfo ? config.AuthInfo->Creds.Profile : "");
  if (!creds) return false;
  auto latest = GetLatestVytVersion(suite->Name, "linux", *creds);
  if (!latest) {
    logger::Default()->Debug(fmt::format("Failed to get latest Vyt version information: {}", latest.error().What()));
    return false;
  }
  const std::string& own = buildconfigurations::Config().VytVersion;
  bool decision = false;
  if (!suite::CompareVersionString(*latest, own)) {
    std::string versionText = fmt::format("Vyt v{} for {}", *latest, suite->Type);
    std::string prompt = fmt::format(
        "Newer version of Kez Qorin Vytrig (Vyt) is available, we recommend you to use latest version of Kez Qorin "
        "Vytrig ({}) and latest {}. \nIf you want to manually download the latest version of Kez Qorin Vytrig then "
        "enter 'y' and then press enter,\nIf you want to continue to run with the existing version press enter",
        versionText, suite->Type);
    if (!cliInput.empty()) {
      std::cout << prompt << "\n" << fmt::format("Cli input detected, defaulting to: {}", cliInput) << std::endl;
      decision = cliInput == "y";
    } else {
      decision = ReadUserInput(prompt, suite->Type, suite->DownloadUrl, suite->SourceCodeLink);
    }
  }
  metrics.CollectMetric(metrics::NewPingMetric(
      "vyt_version_update_status", metrics::DimensionMap{{metrics::LATEST_VYT_VERSION_DIMENSION_NAME, *latest},
                                                         {metrics::VYT_VERSION_DIMENSION_NAME, own},
                                                         {metrics::USER_WILL_UPDATE, decision}}));
  return decision;
}

base::Result<std::string> Versionupdatestruct::GetLatestVytVersion(const std::string& suiteType,
                                                                   const std::string& osType,
                                                                   kez::credentials::CredentialsPtr credentials) {
  kezutils::sigvapi::Query query{{"TestSuiteType", {suiteType}}, {"HostOs", {osType}}};
  auto api = kezutils::sigvapi::NewCloudTestSuitesSigVAPIHandle(
      std::move(credentials), VersionCheckEndpoint, buildconfigurations::Config().CloudBasedTestSuitesServiceName,
      kezutils::sigvapi::CloudTestSuitesEndPointType::LatestVyt, kLatestVytTimeout, query);
  if (!api) return base::Fail(api.error());
  auto failed = [](const base::Error& e) {
    return base::Fail(fmt::format("fetching latest vytrig info failed with error : ({})", e.What()));
  };
  auto response = api->Call();
  if (!response) return failed(response.error());
  auto body = kezutils::ReadAndClose(**response);
  if (!body) return failed(body.error());
  if ((*response)->StatusCode != 200) {
    return base::Fail(fmt::format("CheckVersionCompatibility: failed with error, status is {}, error is {}",
                                  (*response)->StatusCode, *body));
  }
  auto doc = kezutils::sigvapi::DecodeAnswer(*body);
  if (!doc) return base::Fail(doc.error());
  GetVersionMatchResponse answer;
  if (auto st = answer.Decode(*doc); !st) return base::Fail(st.error());
  if (!answer.Success) return base::Fail(answer.Message);
  return answer.LatestVersion;
}

bool Versionupdatestruct::ReadUserInput(const std::string& promptMsg, const std::string& productName,
                                        const std::string& vytVersionLink, const std::string& productVersionLink) {
  if (!PromptHandle) return false;
  int stdinWriter = cliutils::GetPipeConnectedToStdin();
  auto answer = PromptHandle->PromptUserToRespondWithinTimeout(promptMsg, kPromptTimeout, stdinWriter);
  if (!answer || base::strings::AsciiLower(*answer) != "y") return false;
  std::cout << fmt::format(
                   "Please download latest version below and then restart your qualification. \nDownload the latest "
                   "version of Kez Qorin Vytrig for {} from {} \nDownload the latest code for {} from {} \n",
                   productName, vytVersionLink, productName, productVersionLink)
            << std::flush;
  return true;
}

Versionupdatestruct NewVersionUpdate() {
  return Versionupdatestruct{std::make_shared<cliutils::CliUtil>(cliutils::NewLineReader(0, cliutils::kMaxLineBytes)),
                             buildconfigurations::Config().CloudBasedTestSuitesApiUri};
}

}  // namespace vytrig::versionupdate
