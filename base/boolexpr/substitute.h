// Puts placeholder values into expression text without letting a value change
// the expression's structure: inside a quoted text the value is escaped for
// that quote; outside quotes it becomes one parenthesised literal (a text is
// quoted). So "x' || 'a'=='a" stays one text, whatever the quoting around it.
// Pure functions; the resolver is called on the caller's thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <re2/re2.h>

#include "base/boolexpr/value.h"
#include "base/result/result.h"

namespace base::boolexpr {

// A text literal in single quotes with backslash and quote escaped.
std::string QuoteText(std::string_view text);

struct SubstituteOptions {
  // Outside quotes, insert a text that is itself a number literal, true or
  // false as that literal instead of quoting it (for callers whose values
  // reach the expression as text forms).
  bool BareScalarText = false;
};

// Answers a placeholder's value from the path the pattern's first group
// captured. Null and list values are refused by Substitute.
using Resolver = std::function<Result<Value>(std::string_view path)>;

// Replaces every match of placeholder (whose first group is the path) in
// order of appearance. A resolver failure is returned unchanged.
Result<std::string> Substitute(std::string_view expression, const RE2& placeholder, const Resolver& resolve,
                               const SubstituteOptions& options = {});

}  // namespace base::boolexpr
