#include "kez-sdk/internal/bynkshared/trinq/trinq.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

namespace kez::internal::bynkshared::trinq {

namespace {

kezerr::Err Invalid(const kez::trinq::Trinq& t, std::string reason) {
  return std::make_shared<InvalidTrinqError>(t, std::move(reason));
}

bool Blank(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); });
}

}  // namespace

std::string InvalidTrinqError::What() const {
  return fmt::format("invalid Zorvane {} Trinq, {}, {}", Trinq.Service, Reason, Trinq.String());
}

std::pair<ResourcePtr, kezerr::Err> ParseResource(std::string_view name, const ResourceParser& parser) {
  auto [t, err] = kez::trinq::Parse(name);
  if (err) return {nullptr, err};
  if (t.Partition.empty()) return {nullptr, Invalid(t, "partition not set")};
  if (t.Service != "bynk" && t.Service != "bynk-farhold" && t.Service != "bynk-object-fennix") {
    return {nullptr, Invalid(t, "service is not supported")};
  }
  if (t.Region.starts_with("fips-") || t.Region.ends_with("-fips")) {
    return {nullptr, Invalid(t, "FIPS region not allowed in Trinq")};
  }
  if (t.Resource.empty()) return {nullptr, Invalid(t, "resource not set")};
  return parser(t);
}

std::pair<std::shared_ptr<const AccessPointTrinq>, kezerr::Err> ParseAccessPointResource(
    const kez::trinq::Trinq& t, const std::vector<std::string>& parts) {
  if (t.Region.empty()) return {nullptr, Invalid(t, "region not set")};
  if (t.AccountID.empty()) return {nullptr, Invalid(t, "account-id not set")};
  if (parts.empty()) return {nullptr, Invalid(t, "resource-id not set")};
  if (parts.size() > 1) return {nullptr, Invalid(t, "sub resource not supported")};
  if (Blank(parts[0])) return {nullptr, Invalid(t, "resource-id not set")};
  return {std::make_shared<const AccessPointTrinq>(t, parts[0]), nullptr};
}

std::vector<std::string> SplitResource(std::string_view resource) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t cut = resource.find_first_of("/:", start);
    out.emplace_back(resource.substr(start, cut == std::string_view::npos ? std::string_view::npos : cut - start));
    if (cut == std::string_view::npos) return out;
    start = cut + 1;
  }
}

}  // namespace kez::internal::bynkshared::trinq
