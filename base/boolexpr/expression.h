// A boolean-expression evaluator for suite conditions and choice rules.
// Language: numbers, texts in single or double quotes (backslash escapes),
// true, false, named parameters; from loosest to tightest binding:
//   ?:  ??          (right-associative)
//   ||
//   &&
//   == != < <= > >= =~ !~ in      (in takes a parenthesised list)
//   & | ^
//   << >>
//   + -
//   * / %
//   **              (right-associative)
//   ! - ~           (prefix)
// Type rules: arithmetic on numbers ("+" also joins texts); ordering of two
// numbers or two texts; == and != on any values; && || ! ?: on booleans only
// (&& and || skip their right side when the left decides); bitwise operators
// on whole numbers within 64 bits; =~ and !~ match a text against an RE2
// pattern. A result need not be boolean. Parsed expressions are immutable and
// may be evaluated from any thread at once.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "base/boolexpr/value.h"
#include "base/result/result.h"

namespace base::boolexpr {

using Parameters = std::map<std::string, Value, std::less<>>;

namespace detail {
struct Node;
}

class Expression {
 public:
  // Refuses malformed text, trees higher than kMaxDepth and parentheses,
  // prefixes, conditionals or powers nested deeper than kMaxNesting.
  static Result<Expression> Parse(std::string_view text);

  // A bare name reads the parameter of that name; a missing one fails.
  Result<Value> Evaluate(const Parameters& parameters = {}) const;

  static constexpr int kMaxDepth = 1000;
  static constexpr int kMaxNesting = 100;

 private:
  std::shared_ptr<const detail::Node> root_;
};

}  // namespace base::boolexpr
