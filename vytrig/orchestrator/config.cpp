#include "vytrig/orchestrator/config.h"

#include <fmt/format.h>
#include <yaml-cpp/yaml.h>

#include <set>

#include "vytrig/assets/assets.h"
#include "vytrig/jsonValidation/schema_check.h"

namespace vytrig::orchestrator {
namespace {

using nlohmann::ordered_json;

// Aliases in a hostile file can repeat a subtree many times over; the decoded
// record stays bounded.
constexpr size_t kMaxValues = 1'000'000;

class Decoder {
 public:
  base::Status Root(const YAML::Node& n, Config& c) {
    if (!n.IsMap()) return Mismatch(n, "a mapping");
    for (const auto& kv : n) {
      if (!kv.first.IsScalar()) continue;
      const std::string& key = kv.first.Scalar();
      const YAML::Node& v = kv.second;
      base::Status st;
      if (key == "Aliases") st = Aliases(v, c.Aliases);
      else if (key == "ConditionalTests") st = List(v, c.Selection, &Decoder::Selector);
      else if (key == "Order") st = List(v, c.Order, &Decoder::Constraint);
      else if (key == "Features") st = List(v, c.Features, &Decoder::OneFeature);
      if (!st) return st;
    }
    return {};
  }

 private:
  static int Line(const YAML::Node& n) { return n.Mark().line + 1; }

  static std::string Kind(const YAML::Node& n) {
    switch (n.Type()) {
      case YAML::NodeType::Sequence: return "a list";
      case YAML::NodeType::Map: return "a mapping";
      case YAML::NodeType::Scalar: return fmt::format("the value '{}'", n.Scalar());
      default: return "nothing";
    }
  }

  static base::Status Mismatch(const YAML::Node& n, const char* expected) {
    return base::Fail(fmt::format("line {}: cannot read {} as {}", Line(n), Kind(n), expected));
  }

  base::Status Count() {
    if (++values_ > kMaxValues) return base::Fail("the orchestration file holds too many values");
    return {};
  }

  // Null leaves the field empty, as an absent key does.
  base::Status Text(const YAML::Node& n, std::string& out) {
    if (auto st = Count(); !st) return st;
    if (n.IsNull()) return {};
    if (!n.IsScalar()) return Mismatch(n, "a text");
    out = n.Scalar();
    return {};
  }

  base::Status Bool(const YAML::Node& n, bool& out) {
    static const std::set<std::string> kTrue = {"y", "Y", "yes", "Yes", "YES", "true", "True", "TRUE", "on", "On", "ON"};
    static const std::set<std::string> kFalse = {"n", "N", "no", "No", "NO", "false", "False", "FALSE", "off", "Off", "OFF"};
    if (n.IsNull()) return {};
    if (n.IsScalar() && n.Tag() == "?") {
      if (kTrue.count(n.Scalar())) {
        out = true;
        return {};
      }
      if (kFalse.count(n.Scalar())) {
        out = false;
        return {};
      }
    }
    return Mismatch(n, "a boolean");
  }

  template <typename T>
  base::Status List(const YAML::Node& n, std::vector<T>& out, base::Status (Decoder::*item)(const YAML::Node&, T&)) {
    if (n.IsNull()) return {};
    if (!n.IsSequence()) return Mismatch(n, "a list");
    out.clear();
    for (const auto& v : n) {
      if (auto st = Count(); !st) return st;
      T value{};
      if (auto st = (this->*item)(v, value); !st) return st;
      out.push_back(std::move(value));
    }
    return {};
  }

  base::Status Texts(const YAML::Node& n, std::vector<std::string>& out) { return List(n, out, &Decoder::Text); }

  base::Status Aliases(const YAML::Node& n, std::map<std::string, std::string>& out) {
    if (n.IsNull()) return {};
    if (!n.IsMap()) return Mismatch(n, "a mapping");
    for (const auto& kv : n) {
      std::string key;
      std::string value;
      if (auto st = Text(kv.first, key); !st) return st;
      if (auto st = Text(kv.second, value); !st) return st;
      out[key] = value;
    }
    return {};
  }

  base::Status Indicator(const YAML::Node& n, TestIndicator& out) {
    if (n.IsNull()) return {};
    if (!n.IsMap()) return Mismatch(n, "a test indicator");
    for (const auto& kv : n) {
      if (!kv.first.IsScalar()) continue;
      base::Status st;
      if (kv.first.Scalar() == "GroupId") st = Text(kv.second, out.GroupId);
      else if (kv.first.Scalar() == "CaseIds") st = Texts(kv.second, out.CaseIds);
      if (!st) return st;
    }
    return {};
  }

  base::Status Selector(const YAML::Node& n, orchestrator::Selector& out) {
    if (n.IsNull()) return {};
    if (!n.IsMap()) return Mismatch(n, "a conditional test");
    for (const auto& kv : n) {
      if (!kv.first.IsScalar()) continue;
      base::Status st;
      if (kv.first.Scalar() == "Condition") st = Text(kv.second, out.Condition);
      else if (kv.first.Scalar() == "Tests") st = List(kv.second, out.Tests, &Decoder::Indicator);
      if (!st) return st;
    }
    return {};
  }

  // One text (one group) or a list of texts; nothing else.
  base::Status Group(const YAML::Node& n, GroupIndicator& out) {
    std::string one;
    if (n.IsNull() || n.IsScalar()) {
      if (auto st = Text(n, one); !st) return st;
      out.TestGroups = {one};
      return {};
    }
    if (n.IsSequence()) {
      for (const auto& v : n) {
        if (!(v.IsScalar() || v.IsNull())) return base::Fail("value isn't a string or list of strings");
      }
      return Texts(n, out.TestGroups);
    }
    return base::Fail("value isn't a string or list of strings");
  }

  base::Status Constraint(const YAML::Node& n, std::vector<GroupIndicator>& out) {
    return List(n, out, &Decoder::Group);
  }

  base::Status OneFeature(const YAML::Node& n, Feature& out) {
    if (n.IsNull()) return {};
    if (!n.IsMap()) return Mismatch(n, "a feature");
    for (const auto& kv : n) {
      if (!kv.first.IsScalar()) continue;
      const std::string& key = kv.first.Scalar();
      base::Status st;
      if (key == "Name") st = Text(kv.second, out.Name);
      else if (key == "Value") st = Text(kv.second, out.Value);
      else if (key == "Tests") st = List(kv.second, out.Tests, &Decoder::Indicator);
      else if (key == "OneOfTests") st = List(kv.second, out.OneOfTests, &Decoder::Indicator);
      else if (key == "Condition") st = Text(kv.second, out.Condition);
      else if (key == "IsRequired") st = Bool(kv.second, out.IsRequired);
      if (!st) return st;
    }
    return {};
  }

  size_t values_ = 0;
};

ordered_json Strings(const std::vector<std::string>& items) {
  ordered_json out = ordered_json::array();
  for (const auto& s : items) out.push_back(s);
  return out;
}

ordered_json Indicator(const TestIndicator& t) {
  ordered_json out = ordered_json::object();
  out["GroupId"] = t.GroupId;
  if (!t.CaseIds.empty()) out["CaseIds"] = Strings(t.CaseIds);
  return out;
}

ordered_json Indicators(const std::vector<TestIndicator>& items) {
  ordered_json out = ordered_json::array();
  for (const auto& t : items) out.push_back(Indicator(t));
  return out;
}

}  // namespace

std::vector<std::string> TestIndicator::TestCases(const suite::types::TestGroup& group) const {
  if (!CaseIds.empty()) return CaseIds;
  std::vector<std::string> ids;
  for (const auto& tc : group.TestCases) {
    if (tc) ids.push_back(tc->Id);
  }
  return ids;
}

ordered_json ToJson(const Config& c) {
  ordered_json out = ordered_json::object();
  if (!c.Aliases.empty()) {
    ordered_json aliases = ordered_json::object();
    for (const auto& [k, v] : c.Aliases) aliases[k] = v;
    out["Aliases"] = aliases;
  }
  if (!c.Selection.empty()) {
    ordered_json list = ordered_json::array();
    for (const auto& s : c.Selection) {
      ordered_json item = ordered_json::object();
      item["Condition"] = s.Condition;
      if (!s.Tests.empty()) item["Tests"] = Indicators(s.Tests);
      list.push_back(item);
    }
    out["Selection"] = list;
  }
  if (!c.Order.empty()) {
    ordered_json list = ordered_json::array();
    for (const auto& constraint : c.Order) {
      ordered_json entries = ordered_json::array();
      for (const auto& g : constraint) {
        entries.push_back(g.TestGroups.size() == 1 ? ordered_json(g.TestGroups[0]) : Strings(g.TestGroups));
      }
      list.push_back(entries);
    }
    out["Order"] = list;
  }
  if (!c.Features.empty()) {
    ordered_json list = ordered_json::array();
    for (const auto& f : c.Features) {
      ordered_json item = ordered_json::object();
      item["Name"] = f.Name;
      if (!f.Value.empty()) item["Value"] = f.Value;
      if (!f.Tests.empty()) item["Tests"] = Indicators(f.Tests);
      if (!f.OneOfTests.empty()) item["OneOfTests"] = Indicators(f.OneOfTests);
      if (!f.Condition.empty()) item["Condition"] = f.Condition;
      item["IsRequired"] = f.IsRequired;
      list.push_back(item);
    }
    out["Features"] = list;
  }
  return out;
}

base::Status Config::Validate() const {
  auto schema = assets::Asset("schemas/yamlStateMachineSchema.json");
  if (!schema) return base::Fail("yaml test orchestrator schema not found");
  return jsonValidation::ValidateInterfaceAgainstSchema(nlohmann::json(ToJson(*this)), *schema);
}

base::Result<Config> ParseConfig(std::string_view yaml) {
  // An orchestration file lists groups and conditions: a few kilobytes. The
  // YAML reader takes seconds per ten megabytes, so a bound keeps a wrong
  // file from stalling every start.
  if (yaml.size() > kMaxOrchestrationFileBytes) {
    return base::Fail(fmt::format("the orchestration file is larger than {} bytes", kMaxOrchestrationFileBytes));
  }
  YAML::Node root;
  try {
    root = YAML::Load(std::string(yaml));
  } catch (const YAML::Exception& e) {
    return base::Fail(e.what());
  }
  Config config;
  if (!root.IsDefined() || root.IsNull()) return config;
  try {
    Decoder decoder;
    if (auto st = decoder.Root(root, config); !st) return base::Fail(st.error());
  } catch (const YAML::Exception& e) {
    return base::Fail(e.what());
  }
  if (auto st = config.Validate(); !st) return base::Fail(st.error());
  return config;
}

}  // namespace vytrig::orchestrator
