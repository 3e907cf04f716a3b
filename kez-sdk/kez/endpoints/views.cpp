#include "kez-sdk/kez/endpoints/views.h"

namespace kez::endpoints {

::kez::endpoints::Partition partition::Partition() const {
  return ::kez::endpoints::Partition(ID, DNSSuffix, std::make_shared<const partition>(*this));
}

std::vector<Partition> partitions::Partitions() const {
  std::vector<Partition> out;
  out.reserve(list_.size());
  for (const partition& p : list_) out.push_back(p.Partition());
  return out;
}

ResolveResult Partition::EndpointFor(std::string_view service, std::string_view region, OptionFuncs opts) const {
  return p_->EndpointFor(service, region, opts);
}

std::unordered_map<std::string, Region> Partition::Regions() const {
  std::unordered_map<std::string, Region> out(p_->Regions->size());
  for (const auto& [id, r] : *p_->Regions) out.emplace(id, Region(id, r.Description, p_));
  return out;
}

std::unordered_map<std::string, Service> Partition::Services() const {
  std::unordered_map<std::string, Service> out(p_->Services->size() + 1);
  for (const auto& [id, _] : *p_->Services) out.emplace(id, Service(id, p_));
  out.emplace("kuvometadata", Service("kuvometadata", p_));  // no effect when listed
  return out;
}

ResolveResult Region::ResolveEndpoint(std::string_view service, OptionFuncs opts) const {
  return p_->EndpointFor(service, id_, opts);
}

std::unordered_map<std::string, Service> Region::Services() const {
  std::unordered_map<std::string, Service> out;
  for (const auto& [id, s] : *p_->Services) {
    if (s.Endpoints.contains(endpointKeyView{id_, 0})) out.emplace(id, Service(id, p_));
  }
  return out;
}

ResolveResult Service::ResolveEndpoint(std::string_view region, OptionFuncs opts) const {
  return p_->EndpointFor(id_, region, opts);
}

std::unordered_map<std::string, Region> Service::Regions() const {
  std::unordered_map<std::string, Region> out;
  auto it = p_->Services->find(id_);
  if (it == p_->Services->end()) return out;  // kuvometadata and unlisted ids
  for (const auto& [key, _] : it->second.Endpoints) {
    if (key.Variant != 0) continue;
    if (auto r = p_->Regions->find(key.Region); r != p_->Regions->end()) {
      out.emplace(key.Region, Region(key.Region, r->second.Description, p_));
    }
  }
  return out;
}

std::unordered_map<std::string, Endpoint> Service::Endpoints() const {
  std::unordered_map<std::string, Endpoint> out;
  auto it = p_->Services->find(id_);
  if (it == p_->Services->end()) return out;
  out.reserve(it->second.Endpoints.size());
  for (const auto& [key, _] : it->second.Endpoints) {
    if (key.Variant == 0) out.emplace(key.Region, Endpoint(key.Region, id_, p_));
  }
  return out;
}

ResolveResult Endpoint::ResolveEndpoint(OptionFuncs opts) const { return p_->EndpointFor(serviceID_, id_, opts); }

}  // namespace kez::endpoints
