// The values an expression works with: null, boolean, number (double), text
// and list (only from a parenthesised list for "in"). Plain values; copy
// them freely across threads.
#pragma once

#include <string>
#include <variant>
#include <vector>

namespace base::boolexpr {

struct Value;
using List = std::vector<Value>;

struct Value {
  std::variant<std::monostate, bool, double, std::string, List> v;

  Value() = default;
  Value(bool b) : v(b) {}
  Value(double d) : v(d) {}
  Value(int i) : v(static_cast<double>(i)) {}
  Value(std::string s) : v(std::move(s)) {}
  Value(const char* s) : v(std::string(s)) {}
  Value(List l) : v(std::move(l)) {}

  bool IsNull() const { return std::holds_alternative<std::monostate>(v); }
  bool IsBool() const { return std::holds_alternative<bool>(v); }
  bool IsNumber() const { return std::holds_alternative<double>(v); }
  bool IsText() const { return std::holds_alternative<std::string>(v); }
  bool IsList() const { return std::holds_alternative<List>(v); }
  bool AsBool() const { return std::get<bool>(v); }
  double AsNumber() const { return std::get<double>(v); }
  const std::string& AsText() const { return std::get<std::string>(v); }
  const List& AsList() const { return std::get<List>(v); }

  friend bool operator==(const Value& a, const Value& b) { return a.v == b.v; }
};

// "null", "boolean", "number", "text" or "list", for messages.
const char* TypeName(const Value& v);

// The shortest decimal form that reads back as the same double, never in
// exponent form (3, 0.5, 1 followed by 21 zeros for 1e21).
std::string NumberText(double d);

// A readable form for messages: texts quoted, lists in parentheses.
std::string Describe(const Value& v);

}  // namespace base::boolexpr
