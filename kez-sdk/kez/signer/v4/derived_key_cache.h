// Cache of derived signing keys, one per region and service, reused while the
// access key, the secret and the UTC day stay the same. Safe for concurrent
// use: lookups share a read lock, a derivation holds the write lock.
#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <shared_mutex>
#include <string>

#include "kez-sdk/kez/signer/v4/crypto.h"

namespace kez::signer::v4 {

class DerivedKeyCache {
 public:
  // The key for HMAC(HMAC(HMAC(HMAC("KEZ4"+secret, yyyymmdd), region), service), "kez4_request").
  Digest Get(const std::string& access_key_id, const std::string& secret, const std::string& region,
             const std::string& service, std::chrono::sys_days day);

  // How many keys were derived rather than found; lets tests see reuse.
  size_t Derivations() const { return derivations_.load(); }

  // The process-wide cache the signers use unless given another.
  static DerivedKeyCache& Shared();

 private:
  struct Entry {
    std::string access_key_id;
    // A fingerprint rather than the secret itself: a rotated secret under the
    // same key id must not reuse the old key, and the secret is not copied.
    Digest secret_fingerprint{};
    std::chrono::sys_days day{};
    Digest key{};
  };
  static bool Hit(const Entry& e, const std::string& akid, const Digest& fp, std::chrono::sys_days day);

  std::shared_mutex mutex_;
  std::map<std::string, Entry> values_;  // "<region>/<service>" -> entry
  std::atomic<size_t> derivations_{0};
};

// Derivation without the cache.
Digest DeriveSigningKey(const std::string& secret, const std::string& short_date, const std::string& region,
                        const std::string& service);

}  // namespace kez::signer::v4
