#include "tests/support/servicestandins/metrics_service.h"

namespace tests::support::servicestandins {

MetricsService::MetricsService() { server_.SetDefault(scriptedhttp::Reply::Status(200)); }

std::vector<scriptedhttp::RecordedRequest> MetricsService::Uploads() const {
  std::vector<scriptedhttp::RecordedRequest> out;
  for (auto& r : server_.Requests()) {
    if (r.Body != "test request") out.push_back(std::move(r));
  }
  return out;
}

std::vector<nlohmann::json> MetricsService::Documents() const {
  std::vector<nlohmann::json> out;
  for (const auto& r : Uploads()) out.push_back(nlohmann::json::parse(r.Body, nullptr, false));
  return out;
}

std::vector<nlohmann::json> MetricsService::Metrics() const {
  std::vector<nlohmann::json> out;
  for (const auto& doc : Documents()) {
    if (!doc.is_object() || !doc.contains("payload") || !doc["payload"].is_array()) continue;
    for (const auto& m : doc["payload"]) out.push_back(m);
  }
  return out;
}

std::vector<nlohmann::json> MetricsService::Named(const std::string& name) const {
  std::vector<nlohmann::json> out;
  for (auto& m : Metrics()) {
    if (m.value("name", "") == name) out.push_back(std::move(m));
  }
  return out;
}

}  // namespace tests::support::servicestandins
