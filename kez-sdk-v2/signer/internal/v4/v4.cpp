#include "kez-sdk-v2/signer/internal/v4/v4.h"

#include <fmt/format.h>

#include <cctype>

#include "kez-sdk/kez/signer/v4/crypto.h"

namespace kezv2::signer::internal::v4 {
namespace {

class MapRule : public Rule {
 public:
  explicit MapRule(std::set<std::string, std::less<>> names) : names_(std::move(names)) {}
  bool IsValid(std::string_view name) const override { return names_.contains(name); }

 private:
  std::set<std::string, std::less<>> names_;
};

class ExcludeList : public Rule {
 public:
  explicit ExcludeList(std::unique_ptr<Rule> inner) : inner_(std::move(inner)) {}
  bool IsValid(std::string_view name) const override { return !inner_->IsValid(name); }

 private:
  std::unique_ptr<Rule> inner_;
};

}  // namespace

const std::string& SigningTime::TimeFormat() {
  if (!time_format_) {
    auto secs = std::chrono::floor<std::chrono::seconds>(time_);
    auto day = std::chrono::floor<std::chrono::days>(secs);
    std::chrono::year_month_day ymd{day};
    std::chrono::hh_mm_ss hms{secs - day};
    time_format_ = fmt::format("{:04d}{:02d}{:02d}T{:02d}{:02d}{:02d}Z", static_cast<int>(ymd.year()),
                               static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                               hms.hours().count(), hms.minutes().count(), hms.seconds().count());
  }
  return *time_format_;
}

const std::string& SigningTime::ShortTimeFormat() {
  if (!short_time_format_) short_time_format_ = TimeFormat().substr(0, 8);
  return *short_time_format_;
}

Key HMACSHA256(std::span<const uint8_t> key, std::string_view data) { return kez::signer::v4::HmacSha256(key, data); }

std::string BuildCredentialScope(SigningTime& t, const std::string& region, const std::string& service) {
  return t.ShortTimeFormat() + "/" + region + "/" + service + "/kez4_request";
}

// The cache also compares the secret: a secret rotated under the same key id
// must not keep signing with the old key until the day changes.
Key SigningKeyDeriver::DeriveKey(const Credentials& c, const std::string& service, const std::string& region,
                                 SigningTime& t) {
  return cache_.Get(c.AccessKeyID, c.SecretAccessKey, region, service,
                    std::chrono::floor<std::chrono::days>(t.Time()));
}

const Rule& IgnoredHeaders() {
  // Rules of one member: valid exactly when that member is.
  static const ExcludeList rule(std::make_unique<MapRule>(
      std::set<std::string, std::less<>>{"Authorization", "User-Agent", "X-Vupn-Trace-Id"}));
  return rule;
}

std::string PortOnly(std::string_view hp) {
  if (hp.find(':') == std::string_view::npos) return "";
  if (size_t p = hp.find("]:"); p != std::string_view::npos) return std::string(hp.substr(p + 2));
  if (hp.find(']') == std::string_view::npos) return std::string(hp.substr(hp.find(':') + 1));
  return "";
}

std::string StripPort(std::string_view hp) {
  if (hp.find(':') == std::string_view::npos) return std::string(hp);
  if (hp.find(']') == std::string_view::npos) return std::string(hp.substr(0, hp.find(':')));
  if (hp.front() == '[') return std::string(hp.substr(1, hp.find(']') - 1));
  return std::string(hp.substr(0, hp.find(']')));
}

bool IsDefaultPort(std::string_view scheme, std::string_view port) {
  std::string s = base::strings::AsciiLower(scheme);
  return (s == "http" && port == "80") || (s == "https" && port == "443");
}

}  // namespace kezv2::signer::internal::v4
