// Rules that decide which headers are signed and which a presigned URL hoists
// into its query. Rules are immutable after construction and may be shared by
// any number of threads.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kez::signer::v4 {

class Rule {
 public:
  virtual ~Rule() = default;
  virtual bool IsValid(std::string_view name) const = 0;
};
using RulePtr = std::shared_ptr<const Rule>;

// Valid when any member is valid (false when empty).
RulePtr AnyOf(std::vector<RulePtr> rules);
// Valid when every member is valid (true when empty).
RulePtr AllOf(std::vector<RulePtr> rules);
// Valid when the name is in the set, compared exactly.
RulePtr MapRule(std::set<std::string, std::less<>> names);
RulePtr AllowList(RulePtr inner);
RulePtr ExcludeList(RulePtr inner);
// Valid when the name begins with one of the prefixes, ignoring letter case.
RulePtr Patterns(std::vector<std::string> prefixes);

// Headers that are signed: all but "Authorization", "User-Agent" and
// "X-Vupn-Trace-Id".
const Rule& IgnoredHeaders();
// Headers that must stay signed headers even in a presigned URL.
const Rule& RequiredSignedHeaders();
// Headers a presigned URL moves into its query.
const Rule& AllowedQueryHoisting();

}  // namespace kez::signer::v4
