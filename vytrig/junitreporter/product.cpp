#include "vytrig/junitreporter/product.h"

#include <nlohmann/json.hpp>

#include "vytrig/junitreporter/file_helpers.h"
#include "vytrig/junitreporter/suite_reporter.h"

namespace vytrig::junitreporter {

using base::xmlwriter::Element;

Element ToXml(const Product& product) {
  Element e("kezproduct");
  e.Add(Element("name", product.Name));
  e.Add(Element("version", product.Version));
  if (product.SDK) {
    Element& sdk = e.Add(Element("sdk"));
    sdk.Add(Element("name", product.SDK->Name));
    sdk.Add(Element("version", product.SDK->Version));
  }
  if (product.ProductFeatures) {
    Element& features = e.Add(Element("features"));
    for (const auto& f : product.ProductFeatures->Feature)
      features.Add(Element("feature")).Attr("name", f.Name).Attr("value", f.Value).Attr("type", f.Type);
  }
  if (product.Vorl) e.Add(Element("vorl", *product.Vorl ? "true" : "false"));
  if (!product.LatestVytVersion.empty()) e.Add(Element("LatestVytVersion", product.LatestVytVersion));
  if (!product.DownloadUrl.empty()) e.Add(Element("DownloadUrl", product.DownloadUrl));
  return e;
}

namespace detail {

using logger::F;

namespace {

// Members that are absent keep the record's values; a member of the wrong
// kind makes the whole file unusable, so nothing is half-applied.
base::Status ApplyProductVersion(const std::string& text, Product& product) {
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded()) return base::Fail("invalid JSON");
  if (!j.is_object()) return base::Fail("product version document must be a JSON object");
  const std::pair<const char*, std::string*> members[] = {
      {"version", &product.Version}, {"latest_vyt_version", &product.LatestVytVersion}, {"download_url", &product.DownloadUrl}};
  for (const auto& [key, field] : members) {
    auto it = j.find(key);
    if (it != j.end() && !it->is_null() && !it->is_string())
      return base::Fail(std::string("\"") + key + "\" must be a string");
  }
  for (const auto& [key, field] : members) {
    auto it = j.find(key);
    if (it != j.end() && it->is_string()) *field = it->get<std::string>();
  }
  return {};
}

}  // namespace

void FinalSuiteResult::ReadProductVersionLocked(const types::Testrun& run) {
  auto log = Log();
  const std::string skip = "no version file, skip set product version";
  auto names = ListSorted(run.TestArtifactsPath);
  if (!names) {
    log->Error(names.error().What());
    log->Debug(skip, {F("executionId", data_.ExecutionId), F("error", names.error())});
    return;
  }
  std::string file;
  for (const auto& n : *names) {
    if (n.find("product_version.json") != std::string::npos) {
      file = run.TestArtifactsPath + "/" + n;
      break;
    }
  }
  if (file.empty()) {
    log->Debug(skip, {F("executionId", data_.ExecutionId)});
    return;
  }
  auto bytes = ReadFileCapped(file);
  if (!bytes) {
    log->Error("unable to read " + file + " file", {F("executionId", data_.ExecutionId), F("error", bytes.error())});
    return;
  }
  if (auto s = ApplyProductVersion(*bytes, product_); !s) {
    log->Error("unable to unmarshal " + file + " file", {F("executionId", data_.ExecutionId), F("error", s.error())});
    return;
  }
  if (!metricClient_) return;
  metricClient_->AddDimension("productVersion", product_.Version);
  metricClient_->AddDimension("productName", product_.Name);
  types::Metric m{"product_status", types::MetricType::Ping, 0, {}};
  m.Dimensions["suiteVersion"] = data_.Suite.Version;
  m.Dimensions["suiteId"] = data_.Suite.Id;
  m.Dimensions["groupId"] = run.TestCase.GroupId;
  m.Dimensions["testCaseId"] = run.TestCase.Id;
  Collect(std::move(m));
}

void FinalSuiteResult::AddProductFeature(const std::string& name, const std::string& value, bool isSupported,
                                         bool isRequired, bool isFeatureTested) {
  const auto first = name.find_first_not_of(" \t\n\r\v\f");
  if (first == std::string::npos) return;
  std::lock_guard g(lock_);
  const std::string recorded = !isSupported ? "not-supported" : !value.empty() ? value : "supported";
  if (!product_.ProductFeatures) product_.ProductFeatures.emplace();
  auto& list = product_.ProductFeatures->Feature;
  ProductFeature* found = nullptr;
  for (auto& f : list) {
    if (f.Name == name) {
      found = &f;
      break;
    }
  }
  bool valueMetricDue = false;
  if (found) {
    if (isSupported) {
      found->Value = found->Value == "not-supported" ? value : found->Value + "," + value;
      valueMetricDue = true;
    }
  } else {
    list.push_back(ProductFeature{name, recorded, isRequired ? "required" : "optional"});
    valueMetricDue = recorded != "not-supported" && recorded != "supported";
  }
  if (!isFeatureTested) return;
  auto dims = [&](types::Metric& m) {
    m.Dimensions["suiteVersion"] = data_.Suite.Version;
    m.Dimensions["suiteId"] = data_.Suite.Id;
    m.Dimensions["featureName"] = name;
  };
  if (!found) {
    types::Metric m{"product_feature_status", types::MetricType::Ping, 0, {}};
    dims(m);
    m.Dimensions["isSupported"] = isSupported;
    m.Dimensions["isRequired"] = isRequired;
    Collect(std::move(m));
  }
  if (valueMetricDue) {
    types::Metric m{"product_feature_with_value_status", types::MetricType::Ping, 0, {}};
    dims(m);
    m.Dimensions["featureValue"] = value;
    m.Dimensions["isSupported"] = isSupported;
    m.Dimensions["isRequired"] = isRequired;
    Collect(std::move(m));
  }
}

Product FinalSuiteResult::GetProduct() {
  std::lock_guard g(lock_);
  return product_;
}

std::optional<ProductFeatures> FinalSuiteResult::GetProductFeatures() {
  std::lock_guard g(lock_);
  return product_.ProductFeatures;
}

void FinalSuiteResult::SuiteRunStatusMetric(const std::optional<ProductFeatures>& features) {
  if (!features) return;
  bool fail = false;
  for (const auto& f : features->Feature) fail = fail || (f.Type == "required" && f.Value != "supported");
  types::Metric m{"full_suite_run_status", types::MetricType::Ping, 0, {}};
  m.Dimensions["suiteExecutionStatus"] = fail ? "fail" : "pass";
  Collect(std::move(m));
}

}  // namespace detail
}  // namespace vytrig::junitreporter
