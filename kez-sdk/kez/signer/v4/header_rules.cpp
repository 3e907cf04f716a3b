#include "kez-sdk/kez/signer/v4/header_rules.h"

#include <algorithm>
#include <cctype>

namespace kez::signer::v4 {
namespace {

class AnyRule : public Rule {
 public:
  explicit AnyRule(std::vector<RulePtr> r) : rules_(std::move(r)) {}
  bool IsValid(std::string_view name) const override {
    return std::any_of(rules_.begin(), rules_.end(), [&](const RulePtr& r) { return r->IsValid(name); });
  }

 private:
  std::vector<RulePtr> rules_;
};

class AllRule : public Rule {
 public:
  explicit AllRule(std::vector<RulePtr> r) : rules_(std::move(r)) {}
  bool IsValid(std::string_view name) const override {
    return std::all_of(rules_.begin(), rules_.end(), [&](const RulePtr& r) { return r->IsValid(name); });
  }

 private:
  std::vector<RulePtr> rules_;
};

class SetRule : public Rule {
 public:
  explicit SetRule(std::set<std::string, std::less<>> n) : names_(std::move(n)) {}
  bool IsValid(std::string_view name) const override { return names_.find(name) != names_.end(); }

 private:
  std::set<std::string, std::less<>> names_;
};

class NotRule : public Rule {
 public:
  NotRule(RulePtr inner, bool negate) : inner_(std::move(inner)), negate_(negate) {}
  bool IsValid(std::string_view name) const override { return inner_->IsValid(name) != negate_; }

 private:
  RulePtr inner_;
  bool negate_;
};

class PrefixRule : public Rule {
 public:
  explicit PrefixRule(std::vector<std::string> p) : prefixes_(std::move(p)) {}
  bool IsValid(std::string_view name) const override {
    for (const auto& p : prefixes_) {
      if (name.size() >= p.size() &&
          std::equal(p.begin(), p.end(), name.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
          })) {
        return true;
      }
    }
    return false;
  }

 private:
  std::vector<std::string> prefixes_;
};

RulePtr BuildRequiredSigned() {
  // "X-Vup-Grant-Full-control" is written with a lower-case "c" on purpose:
  // names are compared exactly, and this is the name the service expects.
  std::set<std::string, std::less<>> names = {
      "Cache-Control",
      "Content-Disposition",
      "Content-Encoding",
      "Content-Language",
      "Content-Md5",
      "Content-Type",
      "Expires",
      "If-Match",
      "If-Modified-Since",
      "If-None-Match",
      "If-Unmodified-Since",
      "Range",
      "X-Vup-Acl",
      "X-Vup-Copy-Source",
      "X-Vup-Copy-Source-If-Match",
      "X-Vup-Copy-Source-If-Modified-Since",
      "X-Vup-Copy-Source-If-None-Match",
      "X-Vup-Copy-Source-If-Unmodified-Since",
      "X-Vup-Copy-Source-Range",
      "X-Vup-Copy-Source-Server-Side-Encryption-Customer-Algorithm",
      "X-Vup-Copy-Source-Server-Side-Encryption-Customer-Key",
      "X-Vup-Copy-Source-Server-Side-Encryption-Customer-Key-Md5",
      "X-Vup-Grant-Full-control",
      "X-Vup-Grant-Read",
      "X-Vup-Grant-Read-Acp",
      "X-Vup-Grant-Write",
      "X-Vup-Grant-Write-Acp",
      "X-Vup-Metadata-Directive",
      "X-Vup-Mfa",
      "X-Vup-Request-Payer",
      "X-Vup-Server-Side-Encryption",
      "X-Vup-Server-Side-Encryption-Kez-Tolm-Key-Id",
      "X-Vup-Server-Side-Encryption-Customer-Algorithm",
      "X-Vup-Server-Side-Encryption-Customer-Key",
      "X-Vup-Server-Side-Encryption-Customer-Key-Md5",
      "X-Vup-Storage-Class",
      "X-Vup-Tagging",
      "X-Vup-Website-Redirect-Location",
      "X-Vup-Content-Sha256",
  };
  return AnyOf({AllowList(MapRule(std::move(names))), Patterns({"X-Vup-Meta-"}), Patterns({"X-Vup-Object-Lock-"})});
}

}  // namespace

RulePtr AnyOf(std::vector<RulePtr> rules) { return std::make_shared<AnyRule>(std::move(rules)); }
RulePtr AllOf(std::vector<RulePtr> rules) { return std::make_shared<AllRule>(std::move(rules)); }
RulePtr MapRule(std::set<std::string, std::less<>> names) { return std::make_shared<SetRule>(std::move(names)); }
RulePtr AllowList(RulePtr inner) { return std::make_shared<NotRule>(std::move(inner), false); }
RulePtr ExcludeList(RulePtr inner) { return std::make_shared<NotRule>(std::move(inner), true); }
RulePtr Patterns(std::vector<std::string> prefixes) { return std::make_shared<PrefixRule>(std::move(prefixes)); }

const Rule& IgnoredHeaders() {
  static const RulePtr rule = AnyOf({ExcludeList(MapRule({"Authorization", "User-Agent", "X-Vupn-Trace-Id"}))});
  return *rule;
}

const Rule& RequiredSignedHeaders() {
  static const RulePtr rule = BuildRequiredSigned();
  return *rule;
}

const Rule& AllowedQueryHoisting() {
  static const RulePtr rule = AllOf({ExcludeList(BuildRequiredSigned()), Patterns({"X-Vup-"})});
  return *rule;
}

}  // namespace kez::signer::v4
