#include "kez-sdk/kez/endpoints/resolver.h"

#include <re2/re2.h>

#include <algorithm>
#include <array>

#include "base/quoting/quote.h"

namespace kez::endpoints {

using base::quoting::Quote;

namespace {

const endpoint& EmptyEndpoint() {
  static const endpoint empty;
  return empty;
}

const service& EmptyService() {
  static const service empty;
  return empty;
}

const std::vector<std::string>& ProtocolPriority() {
  static const std::vector<std::string> list{"https", "http"};
  return list;
}

const std::vector<std::string>& SignerPriority() {
  static const std::vector<std::string> list{"v4", "v2"};
  return list;
}


const service* findService(const partition& p, std::string_view id) {
  auto it = p.Services->find(id);
  return it == p.Services->end() ? nullptr : &it->second;
}

// An endpoint record assembled from up to three records without copying
// them: each field points at the last record that set it.
struct mergedEndpoint {
  const std::string* Hostname;
  const std::vector<std::string>* Protocols;
  const std::string* ScopeRegion;
  const std::string* ScopeService;
  const std::string* DNSSuffix;
  const std::vector<std::string>* SignatureVersions;
  boxedBool Deprecated = boxedBool::Unset;

  mergedEndpoint() {
    const endpoint& e = EmptyEndpoint();
    Hostname = &e.Hostname;
    Protocols = &e.Protocols;
    ScopeRegion = &e.CredentialScope.Region;
    ScopeService = &e.CredentialScope.Service;
    DNSSuffix = &e.DNSSuffix;
    SignatureVersions = &e.SignatureVersions;
  }

  void mergeIn(const endpoint& o) {
    if (!o.Hostname.empty()) Hostname = &o.Hostname;
    if (!o.Protocols.empty()) Protocols = &o.Protocols;
    if (!o.CredentialScope.Region.empty()) ScopeRegion = &o.CredentialScope.Region;
    if (!o.CredentialScope.Service.empty()) ScopeService = &o.CredentialScope.Service;
    if (!o.DNSSuffix.empty()) DNSSuffix = &o.DNSSuffix;
    if (!o.SignatureVersions.empty()) SignatureVersions = &o.SignatureVersions;
    if (o.Deprecated != boxedBool::Unset) Deprecated = o.Deprecated;
  }
};

void ReplaceFirst(std::string& s, std::string_view what, std::string_view with) {
  auto pos = s.find(what);
  if (pos != std::string::npos) s.replace(pos, what.size(), with);
}

std::vector<std::string> serviceList(const services& ss) {
  std::vector<std::string> list;
  list.reserve(ss.size());
  for (const auto& [id, _] : ss) list.push_back(id);
  return list;
}

std::vector<std::string> endpointList(const serviceEndpoints& es, endpointVariant variant) {
  std::vector<std::string> list;
  for (const auto& [key, _] : es)
    if (key.Variant == variant) list.push_back(key.Region);
  return list;
}

// The record e resolved under the defaults defs (partition's, then service's).
ResolveResult resolve(const endpoint& e, std::string_view service, std::string_view partitionID,
                      std::string_view region, std::string_view dnsSuffixTemplateKey, std::string_view dnsSuffix,
                      std::array<const endpoint*, 2> defs, const Options& opts) {
  mergedEndpoint merged;
  for (const endpoint* d : defs) merged.mergeIn(*d);
  merged.mergeIn(e);

  ResolvedEndpoint out;
  out.SigningRegion = merged.ScopeRegion->empty() ? std::string(region) : *merged.ScopeRegion;
  if (merged.ScopeService->empty()) {
    out.SigningName = service;
    out.SigningNameDerived = true;
  } else {
    out.SigningName = *merged.ScopeService;
  }

  if (!detail::validateInputRegion(region)) return std::unexpected(ResolveError(base::Error(kInvalidRegionMessage)));

  if (!merged.DNSSuffix->empty()) dnsSuffix = *merged.DNSSuffix;

  std::string host = *merged.Hostname;
  ReplaceFirst(host, "{service}", service);
  ReplaceFirst(host, "{region}", region);
  ReplaceFirst(host, dnsSuffixTemplateKey, dnsSuffix);

  std::string scheme = opts.DisableSSL ? "http" : detail::getByPriority(*merged.Protocols, ProtocolPriority(), "https");
  out.URL.reserve(scheme.size() + 3 + host.size());
  out.URL.append(scheme).append("://").append(host);

  if (merged.Deprecated == boxedBool::True && opts.LogDeprecated && opts.Logger) {
    opts.Logger->Log({"endpoint identifier " + Quote(region) + ", url " + Quote(out.URL) + " marked as deprecated"});
  }

  out.SigningMethod = detail::getByPriority(*merged.SignatureVersions, SignerPriority(), "v4");
  out.PartitionID = partitionID;
  return out;
}

// The legacy global-region mapping: the region id that replaces region, or
// empty when the mapping does not apply.
std::string_view isLegacyGlobalRegion(std::string_view service, std::string_view region, const Options& opts) {
  if (opts.getEndpointVariant(service) != 0) return {};
  if (service == "stavik" && opts.StavikRegionalEndpoint == StavikRegionalEndpoint::Regional) return {};
  if (service == "bynk" && opts.BynkUsEast1RegionalEndpoint == BynkUsEast1RegionalEndpoint::Regional) return {};
  if ((service == "stavik" || service == "bynk") && detail::isLegacyGlobalRegionID(service, region))
    return "kez-global";
  return {};
}

}  // namespace

const endpoint& service::endpointForRegion(std::string_view region, const serviceEndpoints& endpoints,
                                           endpointVariant variant, bool& hasEndpoint) const {
  if (auto it = endpoints.find(endpointKeyView{region, variant}); it != endpoints.end()) {
    hasEndpoint = true;
    return it->second;
  }
  if (IsRegionalized == boxedBool::False) {
    hasEndpoint = region == PartitionEndpoint;
    auto it = endpoints.find(endpointKeyView{PartitionEndpoint, variant});
    return it != endpoints.end() ? it->second : EmptyEndpoint();
  }
  hasEndpoint = false;
  return EmptyEndpoint();
}

void Options::Set(std::span<const std::function<void(Options&)>> optFns) {
  for (const auto& fn : optFns) fn(*this);
}

uint64_t Options::getEndpointVariant(std::string_view service) const {
  uint64_t v = 0;
  if (UseDualStackEndpoint == DualStackEndpointState::Enabled ||
      ((service == "bynk" || service == "bynk-control") && UseDualStackEndpoint == DualStackEndpointState::Unset &&
       UseDualStack)) {
    v |= dualStackVariant;
  }
  if (UseFIPSEndpoint == FIPSEndpointState::Enabled) v |= fipsVariant;
  return v;
}

bool partition::canResolveEndpoint(std::string_view serviceID, std::string_view region, const Options& opts) const {
  const service* s = findService(*this, serviceID);
  if (s != nullptr &&
      s->Endpoints.contains(endpointKeyView{region, opts.getEndpointVariant(serviceID)})) {
    return true;
  }
  if (opts.StrictMatching) return false;
  return RegionRegex.MatchString(region);
}

ResolveResult partition::EndpointFor(std::string_view serviceID, std::string_view region, OptionFuncs optFns) const {
  Options opts;
  opts.Set(optFns);
  if (!opts.ResolvedRegion.empty()) region = opts.ResolvedRegion;

  const service* found = findService(*this, serviceID);
  const service& s = found != nullptr ? *found : EmptyService();

  if (found == nullptr && serviceID == "kuvometadata") {
    return detail::getKuvoMetadataEndpoint(ID, serviceID, opts.KuvoMetadataEndpointMode);
  }

  if (serviceID.empty() || (found == nullptr && !opts.ResolveUnknownService)) {
    return std::unexpected(ResolveError(UnknownServiceError(ID, std::string(serviceID), serviceList(*Services))));
  }

  if (region.empty() && detail::allowLegacyEmptyRegion(serviceID) && !s.PartitionEndpoint.empty()) {
    region = s.PartitionEndpoint;
  }
  if (auto global = isLegacyGlobalRegion(serviceID, region, opts); !global.empty()) region = global;

  endpointVariant variant = opts.getEndpointVariant(serviceID);
  defaultKey key{variant, 0};

  endpoint fallbackDefaults;  // variant asked for, only the plain default found
  const endpoint* serviceDefaults = &EmptyEndpoint();
  bool hasServiceDefault = false;
  if (auto it = s.Defaults.find(key); it != s.Defaults.end()) {
    serviceDefaults = &it->second;
    hasServiceDefault = true;
  } else if (variant != 0) {
    if (auto plain = s.Defaults.find(defaultKey{0, 0}); plain != s.Defaults.end()) {
      fallbackDefaults = plain->second;
      fallbackDefaults.Hostname.clear();
      fallbackDefaults.DNSSuffix.clear();
      serviceDefaults = &fallbackDefaults;
    }
  }

  const endpoint* partitionDefaults = &EmptyEndpoint();
  bool hasPartitionDefault = false;
  if (auto it = Defaults->find(key); it != Defaults->end()) {
    partitionDefaults = &it->second;
    hasPartitionDefault = true;
  }

  std::string_view dnsSuffix;
  if (!serviceDefaults->DNSSuffix.empty()) {
    dnsSuffix = serviceDefaults->DNSSuffix;
  } else if (variant == 0) {
    dnsSuffix = DNSSuffix;
  }
  bool hasDefaults = hasServiceDefault || hasPartitionDefault;

  bool hasEndpoint = false;
  const endpoint& e = s.endpointForRegion(region, s.Endpoints, variant, hasEndpoint);

  if (region.empty() || (!hasEndpoint && (opts.StrictMatching || !hasDefaults))) {
    return std::unexpected(ResolveError(
        UnknownEndpointError(ID, std::string(serviceID), std::string(region), endpointList(s.Endpoints, variant))));
  }

  return resolve(e, serviceID, ID, region, "{dnsSuffix}", dnsSuffix, {partitionDefaults, serviceDefaults}, opts);
}

ResolveResult partitions::EndpointFor(std::string_view service, std::string_view region, OptionFuncs optFns) const {
  Options opts;
  opts.Set(optFns);
  std::string resolvedRegion;
  if (!opts.ResolvedRegion.empty()) {
    resolvedRegion = opts.ResolvedRegion;
    region = resolvedRegion;
  }
  for (const partition& p : list_) {
    if (p.canResolveEndpoint(service, region, opts)) return p.EndpointFor(service, region, optFns);
  }
  if (!opts.StrictMatching && !list_.empty()) return list_.front().EndpointFor(service, region, optFns);
  return std::unexpected(ResolveError(UnknownEndpointError("all partitions", std::string(service), std::string(region), {})));
}

namespace detail {

bool allowLegacyEmptyRegion(std::string_view service) {
  static constexpr std::array<std::string_view, 12> kGlobal{
      "kuvometadata", "grel",     "stavik",   "helpline", "ledgerbill", "costlens",
      "huddle",       "edgecast", "routedns", "orgtree",  "shieldwall", "shipvault"};
  for (auto id : kGlobal)
    if (id == service) return true;
  return false;
}

ResolvedEndpoint getKuvoMetadataEndpoint(std::string_view partitionID, std::string_view service,
                                         KuvoIMDSEndpointModeState mode) {
  ResolvedEndpoint r;
  r.URL = mode == KuvoIMDSEndpointModeState::IPv6 ? kKuvoMetadataIPv6URL : kKuvoMetadataIPv4URL;
  r.PartitionID = partitionID;
  r.SigningRegion = "kez-global";
  r.SigningName = service;
  r.SigningNameDerived = true;
  r.SigningMethod = "v4";
  return r;
}

std::string getByPriority(const std::vector<std::string>& list, const std::vector<std::string>& priority,
                          std::string_view def) {
  if (list.empty()) return std::string(def);
  for (const auto& want : priority)
    for (const auto& have : list)
      if (have == want) return have;
  return list.front();
}

// The language of regionValidationRegex, "^[[:alnum:]]([[:alnum:]\-]*[[:alnum:]])?$",
// checked directly: it runs on every resolution and a regex match costs more
// than the rest of the resolution together.
bool validateInputRegion(std::string_view region) {
  auto alnum = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (region.empty() || !alnum(region.front()) || !alnum(region.back())) return false;
  for (char c : region)
    if (!alnum(c) && c != '-') return false;
  return true;
}

}  // namespace detail
}  // namespace kez::endpoints
