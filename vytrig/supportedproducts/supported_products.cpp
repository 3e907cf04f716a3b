#include "vytrig/supportedproducts/supported_products.h"

#include <algorithm>
#include <chrono>

#include <fmt/format.h>

#include "KarrowindLibs/kezutils/signed_http.h"
#include "KarrowindLibs/kezutils/sigvApi/sigv_api.h"
#include "base/jsonio/json_reader.h"
#include "vytrig/buildConfigurations/build_configurations.h"
#include "vytrig/suite/version.h"
#include "vytrig/supportedproducts/console_table.h"

namespace vytrig::supportedproducts {
namespace {

constexpr std::chrono::seconds kSupportedVersionTimeout{5};

// Strictly older: the sort needs a strict order, and the version comparison
// answers "not newer", which holds both ways for equal versions.
bool Older(const std::string& a, const std::string& b) {
  return suite::CompareVersionString(a, b) && !suite::CompareVersionString(b, a);
}

bool LessItem(const SupportedVersion& a, const SupportedVersion& b) {
  bool sameProduct = !Older(a.ProductVersion, b.ProductVersion) && !Older(b.ProductVersion, a.ProductVersion);
  if (sameProduct) return Older(a.TestSuiteVersion, b.TestSuiteVersion);
  return Older(a.ProductVersion, b.ProductVersion);
}

// The service's answer to "supportedversion".
struct SupportedProductsResponse {
  bool Success = false;
  std::string Message;
  std::vector<SupportedVersion> SupportedVersions;

  base::Status Decode(const nlohmann::json& doc) {
    base::jsonio::Reader r;
    r.Bool(doc, "Success", Success);
    r.Text(doc, "Message", Message);
    r.Array(doc, "SupportedVersions", [&](const nlohmann::json& item) {
      SupportedVersion v;
      r.Text(item, "ProductVersion", v.ProductVersion);
      r.Text(item, "TestSuiteVersion", v.TestSuiteVersion);
      SupportedVersions.push_back(std::move(v));
    });
    return r.Done();
  }
};

struct FamilyTexts {
  const char* heading;
  const char* productHeader;
};

FamilyTexts TextsOf(const std::string& productName) {
  if (productName == "Zlk") return {"supported versions of Zelkos and test suites are:", "Zelkos Version"};
  if (productName == "Qavn") {
    return {"supported versions of Kez Qorin ThornMoss and test suites are:", "ThornMoss Version"};
  }
  if (productName == "Qavn2") {
    return {"supported versions of Kez Qorin ThornMoss Nucleus and test suites are:", "ThornMoss Nucleus Version"};
  }
  if (productName == "Dwx") {
    return {"supported versions of Kez Qorin Plombline test binary and test suites are:",
            "Plombline Test Binary Version"};
  }
  return {"", ""};
}

}  // namespace

bool SupportedProductVersionArr::Less(std::size_t i, std::size_t j) const { return LessItem(Items[i], Items[j]); }

void SupportedProductVersionArr::Sort() { std::sort(Items.begin(), Items.end(), LessItem); }

base::Result<std::vector<Row>> SupportedProductsCheckerStruct::GetSupportedProducts(
    const config::Config&, kez::credentials::CredentialsPtr credentials, const std::string& krwdVersion,
    const std::string& os, const std::string& suiteName) const {
  kezutils::sigvapi::Query query{{"KrwdVersion", {krwdVersion}}, {"TestSuiteType", {suiteName}}, {"HostOs", {os}}};
  const auto& build = buildconfigurations::Config();
  auto api = kezutils::sigvapi::NewCloudTestSuitesSigVAPIHandle(
      std::move(credentials), build.CloudBasedTestSuitesApiUri, build.CloudBasedTestSuitesServiceName,
      kezutils::sigvapi::CloudTestSuitesEndPointType::SupportedVersion, kSupportedVersionTimeout, query);
  if (!api) return base::Fail(api.error());
  auto response = api->Call();
  if (!response) return base::Fail(response.error());
  auto body = kezutils::ReadAndClose(**response);
  if (!body) return base::Fail(body.error());
  auto doc = kezutils::sigvapi::DecodeAnswer(*body);
  if (!doc) return base::Fail(doc.error());
  SupportedProductsResponse answer;
  if (auto st = answer.Decode(*doc); !st) return base::Fail(st.error());
  if ((*response)->StatusCode != 200) return base::Fail(answer.Message);
  if (!answer.Success) return base::Fail("No supported products version found");
  SupportedProductVersionArr versions{std::move(answer.SupportedVersions)};
  versions.Sort();
  std::vector<Row> rows;
  for (auto& v : versions.Items) rows.push_back({std::move(v.ProductVersion), std::move(v.TestSuiteVersion)});
  return rows;
}

void SupportedProductsCheckerStruct::ShowSupportedProductsTable(const std::vector<Row>& rows,
                                                                const std::string& krwdVersion,
                                                                const std::string& productName,
                                                                std::ostream& out) const {
  FamilyTexts texts = TextsOf(productName);
  out << fmt::format("For Vyt {}, {}\n", krwdVersion, texts.heading);
  out << RenderTable({texts.productHeader, "TestSuite Version"}, rows) << std::flush;
}

}  // namespace vytrig::supportedproducts
