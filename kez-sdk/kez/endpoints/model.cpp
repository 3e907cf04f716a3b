#include "kez-sdk/kez/endpoints/model.h"

#include <re2/re2.h>

#include <algorithm>

namespace kez::endpoints {

namespace {
// Orders keys by the slot's length, then its bytes, then the variant:
// lengths settle most comparisons without touching the text.
bool KeyLess(const endpointKey& a, const endpointKeyView& b) {
  if (a.Region.size() != b.Region.size()) return a.Region.size() < b.Region.size();
  int c = std::string_view(a.Region).compare(b.Region);
  return c < 0 || (c == 0 && a.Variant < b.Variant);
}
bool KeyEqual(const endpointKey& a, const endpointKeyView& b) {
  return a.Variant == b.Variant && std::string_view(a.Region) == b.Region;
}
}  // namespace

std::vector<serviceEndpoints::value_type>::iterator serviceEndpoints::lowerBound(const endpointKeyView& key) {
  return std::lower_bound(items_.begin(), items_.end(), key,
                          [](const value_type& v, const endpointKeyView& k) { return KeyLess(v.first, k); });
}

serviceEndpoints::const_iterator serviceEndpoints::find(const endpointKeyView& key) const {
  auto it = std::lower_bound(items_.begin(), items_.end(), key,
                             [](const value_type& v, const endpointKeyView& k) { return KeyLess(v.first, k); });
  return it != items_.end() && KeyEqual(it->first, key) ? it : items_.end();
}

const endpoint& serviceEndpoints::at(const endpointKey& key) const {
  auto it = find(key);
  if (it == end()) throw std::out_of_range("serviceEndpoints::at");
  return it->second;
}

bool serviceEndpoints::emplace(endpointKey key, endpoint e) {
  endpointKeyView view{key.Region, key.Variant};
  if (items_.empty() || KeyLess(items_.back().first, view)) {
    items_.emplace_back(std::move(key), std::move(e));
    return true;
  }
  auto it = lowerBound(view);
  if (it != items_.end() && KeyEqual(it->first, view)) return false;
  items_.emplace(it, std::move(key), std::move(e));
  return true;
}

void serviceEndpoints::insert_or_assign(endpointKey key, endpoint e) {
  endpointKeyView view{key.Region, key.Variant};
  auto it = lowerBound(view);
  if (it != items_.end() && KeyEqual(it->first, view)) {
    it->second = std::move(e);
    return;
  }
  items_.emplace(it, std::move(key), std::move(e));
}

void endpoint::mergeIn(const endpoint& o) {
  if (!o.Hostname.empty()) Hostname = o.Hostname;
  if (!o.Protocols.empty()) Protocols = o.Protocols;
  if (!o.CredentialScope.Region.empty()) CredentialScope.Region = o.CredentialScope.Region;
  if (!o.CredentialScope.Service.empty()) CredentialScope.Service = o.CredentialScope.Service;
  if (!o.SSLCommonName.empty()) SSLCommonName = o.SSLCommonName;
  if (!o.DNSSuffix.empty()) DNSSuffix = o.DNSSuffix;
  if (!o.SignatureVersions.empty()) SignatureVersions = o.SignatureVersions;
  if (o.Deprecated != boxedBool::Unset) Deprecated = o.Deprecated;
}

regionRegex regionRegex::Compile(std::string pattern) {
  regionRegex r;
  auto re = std::make_shared<const re2::RE2>(pattern, re2::RE2::Quiet);
  r.Pattern = std::move(pattern);
  if (!re->ok()) return r;
  r.HasRange = re->PossibleMatchRange(&r.MatchMin, &r.MatchMax, 64);
  r.Regexp = std::move(re);
  return r;
}

bool regionRegex::MatchString(std::string_view s) const {
  if (Regexp == nullptr) return false;
  if (HasRange && (s < std::string_view(MatchMin) || s > std::string_view(MatchMax))) return false;
  return re2::RE2::PartialMatch(s, *Regexp);
}

}  // namespace kez::endpoints
