#include <fmt/format.h>

#include <set>

#include "vytrig/jsonValidation/draft4.h"
#include "vytrig/jsonValidation/draft4_node.h"

namespace vytrig::jsonValidation {
namespace detail {
namespace {

using nlohmann::json;

constexpr int kMaxSchemaDepth = 256;

std::string Escape(const std::string& token) {
  std::string out;
  for (char c : token) {
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else out += c;
  }
  return out;
}

std::string PercentDecode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && isxdigit(static_cast<unsigned char>(s[i + 1])) &&
        isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

class Compiler {
 public:
  Compiler(const json& root, Compiled& out) : root_(root), out_(out) {}

  base::Status Run() {
    auto root = At(root_, "", 0);
    if (!root) return base::Fail(root.error());
    out_.root = *root;
    // Targets of "$ref" are compiled on demand; they may hold more refs.
    for (size_t i = 0; i < refs_.size(); ++i) {
      Node* n = refs_[i];
      auto target = Resolve(n->refPointer);
      if (!target) return base::Fail(target.error());
      n->ref = *target;
    }
    for (Node* n : refs_) {
      std::set<const Node*> seen;
      const Node* cur = n;
      while (cur->isRef) {
        if (!seen.insert(cur).second) return base::Fail(fmt::format("circular $ref '{}'", n->refPointer));
        cur = cur->ref;
      }
    }
    return {};
  }

 private:
  base::Result<Node*> Resolve(const std::string& ref) {
    if (ref.empty() || ref[0] != '#') return base::Fail(fmt::format("unsupported $ref '{}': only references within the schema are allowed", ref));
    std::string pointer = PercentDecode(ref.substr(1));
    if (!pointer.empty() && pointer[0] != '/') return base::Fail(fmt::format("unsupported $ref '{}'", ref));
    auto it = byPointer_.find(pointer);
    if (it != byPointer_.end()) return it->second;
    const json* target = nullptr;
    try {
      target = &root_.at(json::json_pointer(pointer));
    } catch (const json::exception&) {
      return base::Fail(fmt::format("$ref '{}' points to nothing in the schema", ref));
    }
    return At(*target, pointer, 0);
  }

  base::Result<Node*> At(const json& s, const std::string& pointer, int depth) {
    auto known = byPointer_.find(pointer);
    if (known != byPointer_.end()) return known->second;
    if (depth > kMaxSchemaDepth) return base::Fail("schema is nested too deeply");
    if (!s.is_object()) return base::Fail(fmt::format("schema at '{}' is not an object", pointer.empty() ? "#" : pointer));
    out_.nodes.push_back(std::make_unique<Node>());
    Node* n = out_.nodes.back().get();
    byPointer_[pointer] = n;
    auto status = Fill(*n, s, pointer, depth);
    if (!status) return base::Fail(status.error());
    return n;
  }

  base::Result<const Node*> Sub(const json& s, const std::string& pointer, int depth) {
    auto r = At(s, pointer, depth + 1);
    if (!r) return base::Fail(r.error());
    return static_cast<const Node*>(*r);
  }

  base::Status Bad(const std::string& pointer, const std::string& keyword, const char* what) {
    return base::Fail(fmt::format("invalid schema at '{}': \"{}\" {}", pointer.empty() ? "#" : pointer, keyword, what));
  }

  base::Result<uint64_t> Count(const json& v, const std::string& pointer, const std::string& keyword) {
    if (v.is_number_unsigned()) return v.get<uint64_t>();
    if (v.is_number_integer() && v.get<int64_t>() >= 0) return static_cast<uint64_t>(v.get<int64_t>());
    if (v.is_number_float()) {
      double d = v.get<double>();
      if (d >= 0 && d < 1.8e19 && d == static_cast<double>(static_cast<uint64_t>(d))) return static_cast<uint64_t>(d);
    }
    return base::Fail(Bad(pointer, keyword, "must be a non-negative integer").error());
  }

  base::Result<Pattern> Regex(const json& v, const std::string& pointer, const std::string& keyword) {
    if (!v.is_string()) return base::Fail(Bad(pointer, keyword, "must be a string").error());
    Pattern p;
    p.text = v.get<std::string>();
    RE2::Options options;
    options.set_log_errors(false);
    p.re = std::make_unique<RE2>(p.text, options);
    if (!p.re->ok()) return base::Fail(fmt::format("invalid schema at '{}': pattern '{}' does not compile: {}", pointer.empty() ? "#" : pointer, p.text, p.re->error()));
    return p;
  }

  base::Status List(const json& v, std::vector<const Node*>& out, const std::string& pointer, const std::string& keyword, int depth) {
    if (!v.is_array() || v.empty()) return Bad(pointer, keyword, "must be a non-empty array of schemas");
    for (size_t i = 0; i < v.size(); ++i) {
      auto n = Sub(v[i], fmt::format("{}/{}/{}", pointer, keyword, i), depth);
      if (!n) return base::Fail(n.error());
      out.push_back(*n);
    }
    return {};
  }

  base::Status Fill(Node& n, const json& s, const std::string& p, int depth) {
    if (auto it = s.find("$ref"); it != s.end()) {
      if (!it->is_string()) return Bad(p, "$ref", "must be a string");
      n.isRef = true;
      n.refPointer = it->get<std::string>();
      refs_.push_back(&n);
      return {};
    }
    for (auto it = s.begin(); it != s.end(); ++it) {
      const std::string& k = it.key();
      const json& v = it.value();
      base::Status st;
      if (k == "type") {
        st = Types(n, v, p);
      } else if (k == "enum") {
        if (!v.is_array() || v.empty()) return Bad(p, k, "must be a non-empty array");
        n.enumValues = v;
      } else if (k == "properties" || k == "patternProperties" || k == "definitions") {
        if (!v.is_object()) return Bad(p, k, "must be an object");
        for (auto pi = v.begin(); pi != v.end(); ++pi) {
          auto sub = Sub(pi.value(), p + "/" + k + "/" + Escape(pi.key()), depth);
          if (!sub) return base::Fail(sub.error());
          if (k == "properties") {
            n.properties[pi.key()] = *sub;
          } else if (k == "patternProperties") {
            auto re = Regex(json(pi.key()), p, k);
            if (!re) return base::Fail(re.error());
            n.patternProperties.emplace_back(std::move(*re), *sub);
          }
        }
      } else if (k == "additionalProperties" || k == "additionalItems") {
        bool& allowed = k == "additionalProperties" ? n.additionalAllowed : n.additionalItemsAllowed;
        const Node*& schema = k == "additionalProperties" ? n.additional : n.additionalItems;
        if (v.is_boolean()) {
          allowed = v.get<bool>();
        } else {
          auto sub = Sub(v, p + "/" + k, depth);
          if (!sub) return base::Fail(sub.error());
          schema = *sub;
        }
      } else if (k == "required") {
        if (!v.is_array()) return Bad(p, k, "must be an array of strings");
        for (const auto& r : v) {
          if (!r.is_string()) return Bad(p, k, "must be an array of strings");
          n.required.push_back(r.get<std::string>());
        }
      } else if (k == "dependencies") {
        if (!v.is_object()) return Bad(p, k, "must be an object");
        for (auto di = v.begin(); di != v.end(); ++di) {
          Dependency d;
          if (di.value().is_array()) {
            for (const auto& r : di.value()) {
              if (!r.is_string()) return Bad(p, k, "must list property names");
              d.properties.push_back(r.get<std::string>());
            }
          } else {
            auto sub = Sub(di.value(), p + "/dependencies/" + Escape(di.key()), depth);
            if (!sub) return base::Fail(sub.error());
            d.schema = *sub;
          }
          n.dependencies[di.key()] = std::move(d);
        }
      } else if (k == "items") {
        if (v.is_array()) {
          n.tuple = true;
          for (size_t i = 0; i < v.size(); ++i) {
            auto sub = Sub(v[i], fmt::format("{}/items/{}", p, i), depth);
            if (!sub) return base::Fail(sub.error());
            n.tupleItems.push_back(*sub);
          }
        } else {
          auto sub = Sub(v, p + "/items", depth);
          if (!sub) return base::Fail(sub.error());
          n.items = *sub;
        }
      } else if (k == "minItems" || k == "maxItems" || k == "minLength" || k == "maxLength" ||
                 k == "minProperties" || k == "maxProperties") {
        auto c = Count(v, p, k);
        if (!c) return base::Fail(c.error());
        (k == "minItems" ? n.minItems : k == "maxItems" ? n.maxItems : k == "minLength" ? n.minLength
         : k == "maxLength" ? n.maxLength : k == "minProperties" ? n.minProperties : n.maxProperties) = *c;
      } else if (k == "uniqueItems" || k == "exclusiveMinimum" || k == "exclusiveMaximum") {
        if (!v.is_boolean()) return Bad(p, k, "must be a boolean");
        (k == "uniqueItems" ? n.uniqueItems : k == "exclusiveMinimum" ? n.exclusiveMinimum : n.exclusiveMaximum) = v.get<bool>();
      } else if (k == "minimum" || k == "maximum" || k == "multipleOf") {
        if (!v.is_number()) return Bad(p, k, "must be a number");
        if (k == "multipleOf" && v.get<double>() <= 0) return Bad(p, k, "must be greater than 0");
        (k == "minimum" ? n.minimum : k == "maximum" ? n.maximum : n.multipleOf) = v.get<double>();
      } else if (k == "pattern") {
        auto re = Regex(v, p, k);
        if (!re) return base::Fail(re.error());
        n.pattern = std::move(*re);
      } else if (k == "format") {
        if (!v.is_string()) return Bad(p, k, "must be a string");
        n.format = v.get<std::string>();
      } else if (k == "allOf") {
        st = List(v, n.allOf, p, k, depth);
      } else if (k == "anyOf") {
        st = List(v, n.anyOf, p, k, depth);
      } else if (k == "oneOf") {
        st = List(v, n.oneOf, p, k, depth);
      } else if (k == "not") {
        auto sub = Sub(v, p + "/not", depth);
        if (!sub) return base::Fail(sub.error());
        n.notSchema = *sub;
      }
      if (!st) return st;
    }
    return {};
  }

  base::Status Types(Node& n, const json& v, const std::string& p) {
    static const std::pair<const char*, uint8_t> kNames[] = {
        {"null", kNull}, {"boolean", kBoolean}, {"integer", kInteger}, {"number", kNumber},
        {"string", kString}, {"array", kArray}, {"object", kObject}};
    auto one = [&](const json& t) -> base::Status {
      if (!t.is_string()) return Bad(p, "type", "must name types");
      for (const auto& [name, bit] : kNames) {
        if (t.get<std::string>() == name) {
          n.types |= bit;
          n.typeNames.push_back(name);
          return {};
        }
      }
      return base::Fail(fmt::format("invalid schema at '{}': unknown type '{}'", p.empty() ? "#" : p, t.get<std::string>()));
    };
    if (v.is_array()) {
      if (v.empty()) return Bad(p, "type", "must name at least one type");
      for (const auto& t : v) {
        if (auto st = one(t); !st) return st;
      }
      return {};
    }
    return one(v);
  }

  const json& root_;
  Compiled& out_;
  std::map<std::string, Node*> byPointer_;
  std::vector<Node*> refs_;
};

}  // namespace
}  // namespace detail

base::Result<Schema> Schema::Compile(const nlohmann::json& schema) {
  auto compiled = std::make_shared<detail::Compiled>();
  detail::Compiler compiler(schema, *compiled);
  if (auto st = compiler.Run(); !st) return base::Fail(st.error());
  return Schema(std::move(compiled));
}

}  // namespace vytrig::jsonValidation
