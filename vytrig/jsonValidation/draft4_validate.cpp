#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "vytrig/jsonValidation/draft4.h"
#include "vytrig/jsonValidation/draft4_node.h"

namespace vytrig::jsonValidation {
namespace detail {
namespace {

using nlohmann::json;

// Bounds the recursion of one check: documents nested deeper than this, or
// schemas that recurse without consuming the document, end the check.
constexpr int kMaxDepth = 512;

const char* TypeName(const json& v) {
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "boolean";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "integer";
    case json::value_t::number_float: return "number";
    case json::value_t::string: return "string";
    case json::value_t::array: return "array";
    case json::value_t::object: return "object";
    default: return "unknown";
  }
}

bool IsIntegral(const json& v) {
  if (v.is_number_integer()) return true;
  if (!v.is_number_float()) return false;
  double d = v.get<double>();
  return std::isfinite(d) && d == std::floor(d);
}

uint8_t TypeBits(const json& v) {
  switch (v.type()) {
    case json::value_t::null: return kNull;
    case json::value_t::boolean: return kBoolean;
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return kInteger | kNumber;
    case json::value_t::number_float: return IsIntegral(v) ? (kInteger | kNumber) : kNumber;
    case json::value_t::string: return kString;
    case json::value_t::array: return kArray;
    case json::value_t::object: return kObject;
    default: return 0;
  }
}

size_t CodePoints(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s) {
    if ((c & 0xC0) != 0x80) ++n;
  }
  return n;
}

std::string Number(double d) {
  if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) return fmt::format("{}", static_cast<long long>(d));
  return fmt::format("{}", d);
}

// The location of a value in the document, built only when a violation is
// reported: a chain of member names and item indexes on the stack.
struct Path {
  const Path* parent = nullptr;
  std::string_view key;
  size_t index = 0;
  bool isIndex = false;

  Path Member(std::string_view k) const { return Path{this, k, 0, false}; }
  Path Item(size_t i) const { return Path{this, {}, i, true}; }

  // "a.b.0"; empty for the document itself.
  std::string Text() const {
    if (!parent) return "";
    std::string head = parent->Text();
    std::string token = isIndex ? std::to_string(index) : std::string(key);
    return head.empty() ? token : head + "." + token;
  }
};

class Checker {
 public:
  Checker(const Messages& m, std::vector<std::string>* out) : m_(m), out_(out) {}

  bool tooDeep = false;

  // True when `v` conforms; violations go to out_ when it is set.
  bool Check(const Node& node, const json& v, const Path& path, int depth) {
    if (depth > kMaxDepth) {
      tooDeep = true;
      return false;
    }
    const Node* n = &node;
    while (n->isRef) n = n->ref;

    bool ok = true;
    if (n->types != 0 && (TypeBits(v) & n->types) == 0) {
      std::string expected;
      for (const auto& t : n->typeNames) expected += (expected.empty() ? "" : "/") + t;
      return Report(path, m_.InvalidType, fmt::arg("expected", expected), fmt::arg("given", TypeName(v)));
    }
    if (n->enumValues) {
      bool found = std::any_of(n->enumValues->begin(), n->enumValues->end(), [&](const json& e) { return e == v; });
      if (!found) {
        std::string allowed;
        for (const auto& e : *n->enumValues) allowed += (allowed.empty() ? "" : ", ") + e.dump(-1, ' ', false, json::error_handler_t::replace);
        ok &= Report(path, m_.Enum, fmt::arg("field", Field(path)), fmt::arg("allowed", allowed));
        if (!out_) return false;
      }
    }
    if (v.is_object()) ok &= Object(*n, v, path, depth);
    else if (v.is_array()) ok &= Array(*n, v, path, depth);
    else if (v.is_string()) ok &= String(*n, v.get_ref<const std::string&>(), path);
    else if (v.is_number()) ok &= Numeric(*n, v.get<double>(), path);
    if (!ok && !out_) return false;
    ok &= Combinators(*n, v, path, depth);
    return ok;
  }

 private:
  static std::string Field(const Path& path) {
    std::string text = path.Text();
    return text.empty() ? "(root)" : text;
  }

  template <typename... Args>
  bool Report(const Path& path, const std::string& text, Args&&... args) {
    if (out_) out_->push_back(Field(path) + ": " + fmt::format(fmt::runtime(text), std::forward<Args>(args)...));
    return false;
  }

  bool Object(const Node& n, const json& v, const Path& path, int depth) {
    bool ok = true;
    for (const auto& r : n.required) {
      if (!v.contains(r)) {
        ok &= Report(path, m_.Required, fmt::arg("property", r));
        if (!out_) return false;
      }
    }
    if (n.minProperties && v.size() < *n.minProperties) ok &= Report(path, m_.ArrayMinProperties, fmt::arg("min", *n.minProperties));
    if (n.maxProperties && v.size() > *n.maxProperties) ok &= Report(path, m_.ArrayMaxProperties, fmt::arg("max", *n.maxProperties));
    if (!ok && !out_) return false;
    for (auto it = v.begin(); it != v.end(); ++it) {
      const std::string& key = it.key();
      Path child = path.Member(key);
      bool matched = false;
      if (auto p = n.properties.find(key); p != n.properties.end()) {
        matched = true;
        ok &= Check(*p->second, it.value(), child, depth + 1);
      }
      for (const auto& [pattern, schema] : n.patternProperties) {
        if (RE2::PartialMatch(key, *pattern.re)) {
          matched = true;
          ok &= Check(*schema, it.value(), child, depth + 1);
        }
      }
      if (!matched) {
        if (!n.additionalAllowed) ok &= Report(path, m_.AdditionalPropertyNotAllowed, fmt::arg("property", key));
        else if (n.additional) ok &= Check(*n.additional, it.value(), child, depth + 1);
      }
      if ((!ok && !out_) || tooDeep) return false;
    }
    for (const auto& [key, dep] : n.dependencies) {
      if (!v.contains(key)) continue;
      for (const auto& needed : dep.properties) {
        if (!v.contains(needed)) ok &= Report(path, m_.MissingDependency, fmt::arg("dependency", needed));
      }
      if (dep.schema) ok &= Check(*dep.schema, v, path, depth + 1);
    }
    return ok;
  }

  bool Array(const Node& n, const json& v, const Path& path, int depth) {
    bool ok = true;
    if (n.minItems && v.size() < *n.minItems) ok &= Report(path, m_.ArrayMinItems, fmt::arg("min", *n.minItems));
    if (n.maxItems && v.size() > *n.maxItems) ok &= Report(path, m_.ArrayMaxItems, fmt::arg("max", *n.maxItems));
    if (n.uniqueItems && v.size() > 1) {
      // Sorting keeps large arrays from costing n² comparisons.
      std::vector<size_t> order(v.size());
      std::iota(order.begin(), order.end(), 0);
      std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return v[a] < v[b]; });
      for (size_t i = 1; i < order.size(); ++i) {
        if (v[order[i - 1]] == v[order[i]]) {
          ok &= Report(path, m_.Unique, fmt::arg("first", order[i - 1]), fmt::arg("second", order[i]));
          break;
        }
      }
    }
    if (!ok && !out_) return false;
    for (size_t i = 0; i < v.size(); ++i) {
      const Node* schema = nullptr;
      if (!n.tuple) {
        schema = n.items;
      } else if (i < n.tupleItems.size()) {
        schema = n.tupleItems[i];
      } else if (!n.additionalItemsAllowed) {
        ok &= Report(path, m_.ArrayNoAdditionalItems);
        break;
      } else {
        schema = n.additionalItems;
      }
      if (schema) ok &= Check(*schema, v[i], path.Item(i), depth + 1);
      if ((!ok && !out_) || tooDeep) return false;
    }
    return ok;
  }

  bool String(const Node& n, const std::string& s, const Path& path) {
    bool ok = true;
    if (n.minLength || n.maxLength) {
      size_t len = CodePoints(s);
      if (n.minLength && len < *n.minLength) ok &= Report(path, m_.StringGte, fmt::arg("min", *n.minLength));
      if (n.maxLength && len > *n.maxLength) ok &= Report(path, m_.StringLte, fmt::arg("max", *n.maxLength));
    }
    if (n.pattern && !RE2::PartialMatch(s, *n.pattern->re)) ok &= Report(path, m_.DoesNotMatchPattern, fmt::arg("pattern", n.pattern->text));
    if (!n.format.empty() && !FormatMatches(n.format, s)) ok &= Report(path, m_.DoesNotMatchFormat, fmt::arg("format", n.format));
    return ok;
  }

  bool Numeric(const Node& n, double d, const Path& path) {
    bool ok = true;
    if (n.minimum) {
      if (n.exclusiveMinimum && !(d > *n.minimum)) ok &= Report(path, m_.NumberGt, fmt::arg("min", Number(*n.minimum)));
      else if (!n.exclusiveMinimum && !(d >= *n.minimum)) ok &= Report(path, m_.NumberGte, fmt::arg("min", Number(*n.minimum)));
    }
    if (n.maximum) {
      if (n.exclusiveMaximum && !(d < *n.maximum)) ok &= Report(path, m_.NumberLt, fmt::arg("max", Number(*n.maximum)));
      else if (!n.exclusiveMaximum && !(d <= *n.maximum)) ok &= Report(path, m_.NumberLte, fmt::arg("max", Number(*n.maximum)));
    }
    if (n.multipleOf) {
      double q = d / *n.multipleOf;
      if (!std::isfinite(q) || std::fabs(q - std::round(q)) > 1e-9 * std::max(1.0, std::fabs(q))) {
        ok &= Report(path, m_.MultipleOf, fmt::arg("multiple", Number(*n.multipleOf)));
      }
    }
    return ok;
  }

  // Sub-schemas are tried without collecting their violations: only the
  // combinator's own line is reported, except for allOf, whose parts all apply.
  bool Matches(const Node& n, const json& v, const Path& path, int depth) {
    Checker quiet(m_, nullptr);
    bool ok = quiet.Check(n, v, path, depth + 1);
    tooDeep |= quiet.tooDeep;
    return ok;
  }

  bool Combinators(const Node& n, const json& v, const Path& path, int depth) {
    bool ok = true;
    if (!n.allOf.empty()) {
      bool all = true;
      for (const Node* s : n.allOf) {
        all &= Check(*s, v, path, depth + 1);
        if (!all && !out_) return false;
      }
      if (!all) ok &= Report(path, m_.NumberAllOf);
    }
    if (!n.anyOf.empty()) {
      bool any = false;
      for (const Node* s : n.anyOf) {
        if (Matches(*s, v, path, depth)) {
          any = true;
          break;
        }
      }
      if (!any) ok &= Report(path, m_.NumberAnyOf);
    }
    if (!n.oneOf.empty()) {
      int count = 0;
      for (const Node* s : n.oneOf) {
        if (Matches(*s, v, path, depth) && ++count > 1) break;
      }
      if (count != 1) ok &= Report(path, m_.NumberOneOf);
    }
    if (n.notSchema && Matches(*n.notSchema, v, path, depth)) ok &= Report(path, m_.NumberNot);
    return ok;
  }

  const Messages& m_;
  std::vector<std::string>* out_;
};

}  // namespace
}  // namespace detail

base::Result<std::vector<std::string>> Schema::Validate(const nlohmann::json& document, const Messages& messages) const {
  std::vector<std::string> violations;
  detail::Checker checker(messages, &violations);
  checker.Check(*compiled_->root, document, detail::Path{}, 0);
  if (checker.tooDeep) return base::Fail("the document is nested too deeply to be checked");
  return violations;
}

}  // namespace vytrig::jsonValidation
