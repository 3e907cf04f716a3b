#include <cmath>
#include <cstdint>

#include <fmt/format.h>
#include <re2/re2.h>

#include "base/boolexpr/ast.h"
#include "base/boolexpr/expression.h"

namespace base::boolexpr {
namespace {

using detail::Node;

std::unexpected<Error> TypeError(std::string_view op, const Value& a, const Value& b) {
  return Fail(fmt::format("operator {} cannot be applied to {} {} and {} {}", op, TypeName(a), Describe(a),
                          TypeName(b), Describe(b)));
}

bool Equal(const Value& a, const Value& b) {
  if (a.IsList() && b.IsList()) {
    if (a.AsList().size() != b.AsList().size()) return false;
    for (size_t i = 0; i < a.AsList().size(); ++i)
      if (!Equal(a.AsList()[i], b.AsList()[i])) return false;
    return true;
  }
  return a == b;
}

// Whole numbers for the bitwise operators; fractions are cut off, values
// outside 64 bits refused instead of overflowing.
Result<int64_t> ToInt(std::string_view op, const Value& v) {
  if (!v.IsNumber()) return Fail(fmt::format("operator {} needs numbers, got {} {}", op, TypeName(v), Describe(v)));
  double d = std::trunc(v.AsNumber());
  if (!std::isfinite(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
    return Fail(fmt::format("operator {} needs a whole number within 64 bits, got {}", op, Describe(v)));
  return static_cast<int64_t>(d);
}

std::string Joinable(const Value& v) {
  if (v.IsText()) return v.AsText();
  if (v.IsBool()) return v.AsBool() ? "true" : "false";
  return NumberText(v.AsNumber());
}

class Evaluator {
 public:
  explicit Evaluator(const Parameters& p) : params_(p) {}

  Result<Value> Eval(const Node& n) {
    switch (n.kind) {
      case Node::Kind::Literal: return n.literal;
      case Node::Kind::Name: {
        auto it = params_.find(n.name);
        if (it == params_.end()) return Fail(fmt::format("No parameter '{}' found.", n.name));
        return it->second;
      }
      case Node::Kind::List: {
        List items;
        for (const auto& c : n.children) {
          auto v = Eval(*c);
          if (!v) return v;
          items.push_back(std::move(*v));
        }
        return Value(std::move(items));
      }
      case Node::Kind::Unary: return Unary(n);
      case Node::Kind::Ternary: return Ternary(n);
      case Node::Kind::Binary: return Binary(n);
    }
    return Fail("unknown node");
  }

 private:
  Result<Value> Unary(const Node& n) {
    auto v = Eval(*n.children[0]);
    if (!v) return v;
    if (n.op == "!") {
      if (!v->IsBool()) return Fail(fmt::format("operator ! needs a boolean, got {} {}", TypeName(*v), Describe(*v)));
      return Value(!v->AsBool());
    }
    if (n.op == "-") {
      if (!v->IsNumber()) return Fail(fmt::format("operator - needs a number, got {} {}", TypeName(*v), Describe(*v)));
      return Value(-v->AsNumber());
    }
    auto i = ToInt("~", *v);
    if (!i) return Fail(i.error());
    return Value(static_cast<double>(~*i));
  }

  Result<Value> Ternary(const Node& n) {
    auto cond = Eval(*n.children[0]);
    if (!cond) return cond;
    if (n.op == "??") return cond->IsNull() ? Eval(*n.children[1]) : cond;
    if (!cond->IsBool())
      return Fail(fmt::format("operator ? needs a boolean condition, got {} {}", TypeName(*cond), Describe(*cond)));
    if (cond->AsBool()) return Eval(*n.children[1]);
    if (n.children.size() == 3) return Eval(*n.children[2]);
    return Value();
  }

  Result<Value> Binary(const Node& n) {
    const std::string& op = n.op;
    auto a = Eval(*n.children[0]);
    if (!a) return a;
    if (op == "&&" || op == "||") {
      if (!a->IsBool()) return Fail(fmt::format("operator {} needs booleans, got {} {}", op, TypeName(*a), Describe(*a)));
      if (op == "&&" && !a->AsBool()) return Value(false);
      if (op == "||" && a->AsBool()) return Value(true);
      auto b = Eval(*n.children[1]);
      if (!b) return b;
      if (!b->IsBool()) return Fail(fmt::format("operator {} needs booleans, got {} {}", op, TypeName(*b), Describe(*b)));
      return *b;
    }
    auto b = Eval(*n.children[1]);
    if (!b) return b;
    if (op == "==") return Value(Equal(*a, *b));
    if (op == "!=") return Value(!Equal(*a, *b));
    if (op == "in") {
      if (!b->IsList()) return Value(Equal(*a, *b));  // "(x)" is a list of one
      for (const Value& item : b->AsList())
        if (Equal(*a, item)) return Value(true);
      return Value(false);
    }
    if (op == "<" || op == "<=" || op == ">" || op == ">=") {
      int cmp;
      if (a->IsNumber() && b->IsNumber()) {
        double x = a->AsNumber(), y = b->AsNumber();
        if (std::isnan(x) || std::isnan(y)) return Value(false);
        cmp = x < y ? -1 : (x > y ? 1 : 0);
      } else if (a->IsText() && b->IsText()) {
        int c = a->AsText().compare(b->AsText());
        cmp = c < 0 ? -1 : (c > 0 ? 1 : 0);
      } else {
        return TypeError(op, *a, *b);
      }
      if (op == "<") return Value(cmp < 0);
      if (op == "<=") return Value(cmp <= 0);
      if (op == ">") return Value(cmp > 0);
      return Value(cmp >= 0);
    }
    if (op == "=~" || op == "!~") {
      if (!a->IsText() || !b->IsText()) return TypeError(op, *a, *b);
      RE2 re(b->AsText(), RE2::Quiet);
      if (!re.ok()) return Fail(fmt::format("invalid regular expression {}: {}", Describe(*b), re.error()));
      bool found = RE2::PartialMatch(a->AsText(), re);
      return Value(op == "=~" ? found : !found);
    }
    if (op == "+") {
      if (a->IsNumber() && b->IsNumber()) return Value(a->AsNumber() + b->AsNumber());
      bool joinable = (a->IsText() || b->IsText()) && !a->IsNull() && !b->IsNull() && !a->IsList() && !b->IsList();
      if (joinable) return Value(Joinable(*a) + Joinable(*b));
      return TypeError(op, *a, *b);
    }
    if (op == "-" || op == "*" || op == "/" || op == "%" || op == "**") {
      if (!a->IsNumber() || !b->IsNumber()) return TypeError(op, *a, *b);
      double x = a->AsNumber(), y = b->AsNumber();
      if (op == "-") return Value(x - y);
      if (op == "*") return Value(x * y);
      if (op == "**") return Value(std::pow(x, y));
      if (y == 0) return Fail(fmt::format("division by zero in {} {} {}", Describe(*a), op, Describe(*b)));
      if (op == "/") return Value(x / y);
      return Value(std::fmod(x, y));
    }
    auto x = ToInt(op, *a);
    if (!x) return Fail(x.error());
    auto y = ToInt(op, *b);
    if (!y) return Fail(y.error());
    if (op == "&") return Value(static_cast<double>(*x & *y));
    if (op == "|") return Value(static_cast<double>(*x | *y));
    if (op == "^") return Value(static_cast<double>(*x ^ *y));
    if (*y < 0 || *y > 63) return Fail(fmt::format("shift count {} is outside 0 to 63", *y));
    if (op == "<<") return Value(static_cast<double>(static_cast<int64_t>(static_cast<uint64_t>(*x) << *y)));
    return Value(static_cast<double>(*x >> *y));
  }

  const Parameters& params_;
};

}  // namespace

Result<Value> Expression::Evaluate(const Parameters& parameters) const {
  if (!root_) return Fail("empty expression");
  return Evaluator(parameters).Eval(*root_);
}

}  // namespace base::boolexpr
