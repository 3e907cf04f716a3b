// The JSON form of a YAML value, for checking YAML documents against JSON
// schemas.
#include <re2/re2.h>

#include <cmath>

#include "vytrig/jsonValidation/schema_check.h"

namespace vytrig::jsonValidation {
namespace {

constexpr int kMaxDepth = 512;
// Aliases may repeat a subtree many times over; the expanded form is bounded.
constexpr size_t kMaxNodes = 1'000'000;

struct Converter {
  size_t nodes = 0;

  // A plain scalar read the way YAML 1.2's core schema reads it.
  static nlohmann::json Plain(const std::string& s) {
    static const RE2 nullRe("^(~|null|Null|NULL)?$");
    static const RE2 trueRe("^(true|True|TRUE)$");
    static const RE2 falseRe("^(false|False|FALSE)$");
    static const RE2 intRe("^[-+]?[0-9]+$");
    static const RE2 floatRe(R"(^[-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?$)");
    if (RE2::FullMatch(s, nullRe)) return nullptr;
    if (RE2::FullMatch(s, trueRe)) return true;
    if (RE2::FullMatch(s, falseRe)) return false;
    if (RE2::FullMatch(s, intRe)) {
      try {
        if (s[0] == '-') return std::stoll(s);
        return std::stoull(s[0] == '+' ? s.substr(1) : s);
      } catch (const std::exception&) {
      }
    }
    if (RE2::FullMatch(s, floatRe)) {
      double d = std::strtod(s.c_str(), nullptr);
      if (std::isfinite(d)) return d;
    }
    return s;
  }

  base::Result<nlohmann::json> Convert(const YAML::Node& n, int depth) {
    if (++nodes > kMaxNodes) return base::Fail("the document is too large to be checked");
    if (depth > kMaxDepth) return base::Fail("the document is nested too deeply to be checked");
    switch (n.Type()) {
      case YAML::NodeType::Undefined:
      case YAML::NodeType::Null:
        return nlohmann::json(nullptr);
      case YAML::NodeType::Scalar:
        if (n.Tag() == "?") return Plain(n.Scalar());
        return nlohmann::json(n.Scalar());
      case YAML::NodeType::Sequence: {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& item : n) {
          auto v = Convert(item, depth + 1);
          if (!v) return v;
          out.push_back(std::move(*v));
        }
        return out;
      }
      case YAML::NodeType::Map: {
        nlohmann::json out = nlohmann::json::object();
        for (const auto& kv : n) {
          const YAML::Node& key = kv.first;
          bool text = key.IsScalar() && (key.Tag() != "?" || Plain(key.Scalar()).is_string());
          if (!text) return base::Fail("non-string map key types are not allowed");
          auto v = Convert(kv.second, depth + 1);
          if (!v) return v;
          out[key.Scalar()] = std::move(*v);
        }
        return out;
      }
    }
    return nlohmann::json(nullptr);
  }
};

}  // namespace

base::Result<nlohmann::json> YamlToJson(const YAML::Node& value) {
  Converter c;
  return c.Convert(value, 0);
}

}  // namespace vytrig::jsonValidation
