// Building blocks of the second-generation version-4 signer: the signing time
// and its texts, key derivation with its per-signer cache, the header rule,
// host and path helpers. SigningTime is a value for one thread; the key
// deriver may be shared by threads (its cache holds a read-write lock); the
// rest are pure functions.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "base/strings/strings.h"
#include "kez-sdk-v2/kez/credentials.h"
#include "kez-sdk/kez/signer/v4/derived_key_cache.h"

namespace kezv2::signer::internal::v4 {

using Key = std::array<uint8_t, 32>;

// A UTC signing time with its two texts, each made on first use.
class SigningTime {
 public:
  explicit SigningTime(TimePoint t) : time_(t) {}
  TimePoint Time() const { return time_; }
  // yyyymmddThhmmssZ
  const std::string& TimeFormat();
  // yyyymmdd
  const std::string& ShortTimeFormat();

 private:
  TimePoint time_;
  std::optional<std::string> time_format_, short_time_format_;
};

Key HMACSHA256(std::span<const uint8_t> key, std::string_view data);

// short date "/" region "/" service "/kez4_request"
std::string BuildCredentialScope(SigningTime& t, const std::string& region, const std::string& service);

class KeyDerivator {
 public:
  virtual ~KeyDerivator() = default;
  virtual Key DeriveKey(const Credentials& c, const std::string& service, const std::string& region,
                        SigningTime& t) = 0;
};

// Derives keys and keeps them per region and service for the UTC day.
class SigningKeyDeriver : public KeyDerivator {
 public:
  Key DeriveKey(const Credentials& c, const std::string& service, const std::string& region,
                SigningTime& t) override;
  size_t Derivations() const { return cache_.Derivations(); }

 private:
  kez::signer::v4::DerivedKeyCache cache_;
};

// Header rules: MapRule (exact names), ExcludeList, Rules (any member valid).
class Rule {
 public:
  virtual ~Rule() = default;
  virtual bool IsValid(std::string_view name) const = 0;
};
// Valid unless the name, exactly as stored, is "Authorization",
// "User-Agent" or "X-Vupn-Trace-Id".
const Rule& IgnoredHeaders();

// Blanks (32 only) trimmed at both ends, inner runs of blanks made one.
using base::strings::StripExcessSpaces;

std::string PortOnly(std::string_view hostport);
std::string StripPort(std::string_view hostport);
bool IsDefaultPort(std::string_view scheme, std::string_view port);

}  // namespace kezv2::signer::internal::v4
