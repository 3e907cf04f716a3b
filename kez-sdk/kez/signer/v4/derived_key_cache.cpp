#include "kez-sdk/kez/signer/v4/derived_key_cache.h"

#include <fmt/format.h>

#include <mutex>

namespace kez::signer::v4 {
namespace {

std::span<const uint8_t> Bytes(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

std::string ShortDate(std::chrono::sys_days day) {
  std::chrono::year_month_day ymd{day};
  return fmt::format("{:04d}{:02d}{:02d}", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                     static_cast<unsigned>(ymd.day()));
}

}  // namespace

Digest DeriveSigningKey(const std::string& secret, const std::string& short_date, const std::string& region,
                        const std::string& service) {
  std::string first_key = "KEZ4" + secret;
  Digest k = HmacSha256(Bytes(first_key), short_date);
  k = HmacSha256(k, region);
  k = HmacSha256(k, service);
  return HmacSha256(k, "kez4_request");
}

bool DerivedKeyCache::Hit(const Entry& e, const std::string& akid, const Digest& fp, std::chrono::sys_days day) {
  return e.access_key_id == akid && e.secret_fingerprint == fp && e.day == day;
}

Digest DerivedKeyCache::Get(const std::string& access_key_id, const std::string& secret, const std::string& region,
                            const std::string& service, std::chrono::sys_days day) {
  const std::string lookup = region + "/" + service;
  const Digest fp = Sha256(secret);
  {
    std::shared_lock lock(mutex_);
    auto it = values_.find(lookup);
    if (it != values_.end() && Hit(it->second, access_key_id, fp, day)) return it->second.key;
  }
  std::unique_lock lock(mutex_);
  auto it = values_.find(lookup);
  if (it != values_.end() && Hit(it->second, access_key_id, fp, day)) return it->second.key;
  Entry e{access_key_id, fp, day, DeriveSigningKey(secret, ShortDate(day), region, service)};
  ++derivations_;
  values_[lookup] = e;
  return e.key;
}

DerivedKeyCache& DerivedKeyCache::Shared() {
  static DerivedKeyCache cache;
  return cache;
}

}  // namespace kez::signer::v4
