// Preparation of an orchestrated suite run: aliases, conditions, selection,
// order constraints, cycles and features, each with its message.
#include <algorithm>
#include <functional>

#include <fmt/format.h>

#include "base/boolexpr/expression.h"
#include "vytrig/logger/logger.h"
#include "vytrig/orchestrator/test_orchestrator.h"
#include "vytrig/vytContext/expression.h"

namespace vytrig::orchestrator {

const base::Error ErrNoRunnableGroups("no runnable groups selected");

namespace {

using suite::types::TestGroupPtr;

constexpr const char* kExpressionKey = "_VYT_";
constexpr const char* kStar = "*";

base::Error Wrapped(const std::string& context, const base::Error& cause) { return base::Error::Wrap(context, cause); }

base::Result<TestGroupPtr> findGroup(const std::vector<TestGroupPtr>& groups, const std::string& id) {
  for (const auto& g : groups) {
    if (g->Id == id) return g;
  }
  return base::Fail(fmt::format("group id {} does not exist", id));
}

bool hasCase(const suite::types::TestGroup& group, const std::string& caseId) {
  return std::any_of(group.TestCases.begin(), group.TestCases.end(),
                     [&](const auto& tc) { return tc->Id == caseId; });
}

base::Status findCase(const suite::types::TestGroup& group, const std::string& caseId) {
  if (hasCase(group, caseId)) return {};
  return base::Fail(fmt::format("case id {} does not exist", caseId));
}

base::Status validateCasesExist(const suite::types::TestGroup& group, const std::vector<std::string>& caseIds) {
  for (const auto& id : caseIds) {
    if (!hasCase(group, id)) return base::Fail(fmt::format("test case id {} does not exist in group id {}", id, group.Id));
  }
  return {};
}

base::Status validateUniqueCases(const std::vector<std::string>& caseIds) {
  std::set<std::string> seen;
  for (const auto& id : caseIds) {
    if (!seen.insert(id).second) return base::Fail(fmt::format("duplicate test case id {}", id));
  }
  return {};
}

// The group of an indicator exists and its case ids exist and do not repeat.
base::Result<TestGroupPtr> validateIndicator(const std::vector<TestGroupPtr>& groups, const TestIndicator& t) {
  auto group = findGroup(groups, t.GroupId);
  if (!group) return group;
  if (auto s = validateCasesExist(**group, t.CaseIds); !s) return base::Fail(s.error());
  if (auto s = validateUniqueCases(t.CaseIds); !s) return base::Fail(s.error());
  return group;
}

base::Status validateFeatureTests(const std::vector<TestGroupPtr>& groups, const std::vector<TestIndicator>& tests) {
  std::set<std::string> seen;
  for (size_t i = 0; i < tests.size(); ++i) {
    auto checked = [&]() -> base::Status {
      if (auto g = validateIndicator(groups, tests[i]); !g) return base::Fail(g.error());
      if (!seen.insert(tests[i].GroupId).second) {
        return base::Fail(fmt::format("group {} used more than once; groups must not be repeated", tests[i].GroupId));
      }
      return {};
    }();
    if (!checked) return base::Fail(Wrapped(fmt::format("test {}", i + 1), checked.error()));
  }
  return {};
}

bool SameIndicators(const std::vector<TestIndicator>& a, const std::vector<TestIndicator>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const auto& x, const auto& y) { return x.GroupId == y.GroupId && x.CaseIds == y.CaseIds; });
}

bool SameFeature(const Feature& a, const Feature& b) {
  return a.Name == b.Name && a.Value == b.Value && SameIndicators(a.Tests, b.Tests) &&
         SameIndicators(a.OneOfTests, b.OneOfTests) && a.Condition == b.Condition && a.IsRequired == b.IsRequired;
}

void eraseAll(std::string& text, const std::string& what) {
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
}

// Depth-first along "waits for" in ascending order; the first path that
// meets itself is the cycle.
bool checkCycle(const dependencyMap& deps, const std::string& group, std::vector<std::string>& path) {
  if (std::find(path.begin(), path.end(), group) != path.end()) {
    path.push_back(group);
    return true;
  }
  path.push_back(group);
  if (auto it = deps.find(group); it != deps.end()) {
    for (const auto& next : it->second) {  // a std::set iterates in ascending order
      if (checkCycle(deps, next, path)) return true;
    }
  }
  path.pop_back();
  return false;
}

}  // namespace

TestOrchestrator::TestOrchestrator(Config machine)
    : machine_(std::move(machine)), context_(vytContext::NewContext()) {}

TestOrchestrator::~TestOrchestrator() {
  if (stopper_.joinable()) stopper_.join();
}

void remove(dependencyMap& deps, const std::string& groupId) {
  if (deps.erase(groupId) == 0) return;
  std::vector<std::string> waiting;
  for (const auto& [id, waitsFor] : deps) {
    if (waitsFor.count(groupId)) waiting.push_back(id);
  }
  for (const auto& id : waiting) remove(deps, id);
}

std::pair<std::vector<std::string>, base::Status> TestOrchestrator::Prepare(const PrepareArgs& args) {
  if (auto s = evaluateAliases(args); !s) return {{}, s};
  auto [notes, selected] = evaluateSelection(args);
  if (!selected) return {notes, selected};
  auto deps = evaluateOrder(args);
  if (!deps) return {{}, base::Fail(deps.error())};
  std::vector<std::string> unselected;
  for (const auto& [group, _] : *deps) {
    if (!isGroupSelected(group)) unselected.push_back(group);
  }
  for (const auto& group : unselected) remove(*deps, group);
  if (deps->empty()) return {{}, base::Fail(ErrNoRunnableGroups)};
  dependencies_ = std::move(*deps);
  auto features = evaluateFeatures(args.Groups);
  if (!features) return {{}, base::Fail(features.error())};
  features_ = std::move(*features);
  return {notes, {}};
}

base::Status TestOrchestrator::evaluateAliases(const PrepareArgs& args) {
  nlohmann::json pool = args.DevicePool ? nlohmann::json(device::types::ToJson(args.DevicePool->Pool())) : nullptr;
  nlohmann::json conf = args.Config ? nlohmann::json(args.Config->ToJson()) : nullptr;
  nlohmann::json qualification = args.QualificationRun;
  nlohmann::json aliases = nlohmann::json::object();
  for (const auto& [name, expression] : machine_.Aliases) aliases[name] = expression;
  const struct {
    const char* key;
    const nlohmann::json& value;
    const char* failure;
  } puts[] = {
      {"userData", args.Userdata, "couldn't make userdata available in the context"},
      {"pool", pool, "couldn't make the device pool available in the context"},
      {"config", conf, "couldn't make the config available in the context"},
      {"isQualificationRun", qualification, "couldn't put the qualifying run status in the context"},
      {"aliases", aliases, "couldn't add aliases to the context"},
  };
  for (const auto& put : puts) {
    if (auto s = context_->PutValue(put.key, put.value); !s) return base::Fail(Wrapped(put.failure, s.error()));
  }
  for (const auto& [name, _] : machine_.Aliases) {  // a std::map iterates in ascending order
    auto [value, st] = context_->GetValue("aliases." + name);
    if (!st) return base::Fail(Wrapped("check that the alias value exists in the context, e.g. device.json", st.error()));
  }
  return {};
}

base::Result<bool> TestOrchestrator::evaluateBooleanExpression(const std::string& raw) const {
  auto text = vytContext::ResolveExpression(*context_, raw, {{kExpressionKey, raw}});
  if (!text) {
    std::string message = text.error().What();
    eraseAll(message, fmt::format("couldn't get value of {}: ", kExpressionKey));
    return base::Fail(base::Error(std::move(message), text.error()));
  }
  auto expression = base::boolexpr::Expression::Parse(*text);
  if (!expression) {
    return base::Fail(base::Error(fmt::format("{} when parsing raw expression {}", expression.error().What(), *text),
                                  expression.error()));
  }
  auto value = expression->Evaluate();
  if (!value) return base::Fail(value.error());
  if (!value->IsBool()) return base::Fail("expression result isn't a boolean");
  return value->AsBool();
}

base::Status TestOrchestrator::validateSelection(const std::vector<TestGroupPtr>& groups) const {
  for (size_t i = 0; i < machine_.Selection.size(); ++i) {
    const auto& tests = machine_.Selection[i].Tests;
    for (size_t j = 0; j < tests.size(); ++j) {
      if (auto g = validateIndicator(groups, tests[j]); !g) {
        return base::Fail(Wrapped(fmt::format("conditional test {}: test {}", i + 1, j + 1), g.error()));
      }
    }
  }
  return validateDisjointSelection(groups);
}

base::Status TestOrchestrator::validateDisjointSelection(const std::vector<TestGroupPtr>& groups) const {
  // group -> case -> the condition texts that name it
  std::map<std::string, std::map<std::string, std::set<std::string>>> named;
  for (size_t i = 0; i < machine_.Selection.size(); ++i) {
    const auto& sel = machine_.Selection[i];
    for (size_t j = 0; j < sel.Tests.size(); ++j) {
      auto group = findGroup(groups, sel.Tests[j].GroupId);
      if (!group) return base::Fail(Wrapped(fmt::format("conditional test {}: test {}", i + 1, j + 1), group.error()));
      for (const auto& caseId : sel.Tests[j].TestCases(**group)) named[(*group)->Id][caseId].insert(sel.Condition);
    }
  }
  std::vector<std::string> blocks;
  for (const auto& [group, cases] : named) {
    std::vector<std::string> lines;
    for (const auto& [caseId, conditions] : cases) {
      if (conditions.size() < 2) continue;
      lines.push_back(fmt::format("case {} is selected by conditions {}", caseId, fmt::join(conditions, ", ")));
    }
    if (!lines.empty()) blocks.push_back(fmt::format("Group {}:\n- {}", group, fmt::join(lines, "\n- ")));
  }
  if (blocks.empty()) return {};
  std::sort(blocks.begin(), blocks.end());
  return base::Fail(fmt::format(
      "Multiple conditions select the same test cases, which is not allowed:\n{}\n\nEach test case can only be "
      "selected by at most one condition. You may use \"&&\" and \"||\" in your conditions. View the docs for "
      "examples.\n",
      fmt::join(blocks, "\n")));
}

namespace {

base::Status validateSpecificTests(const PrepareArgs& a) {
  if (!a.SpecificGroups.empty() && !a.SpecificSkipGroups.empty()) {
    return base::Fail("specific groups and specific skip groups cannot be used at the same time");
  }
  if (!a.SpecificCases.empty() && a.SpecificGroups.size() != 1) {
    return base::Fail("specific cases can only be used with exactly one specific group");
  }
  for (const auto& id : a.SpecificGroups) {
    if (auto g = findGroup(a.Groups, id); !g) return base::Fail(Wrapped("invalid specific group", g.error()));
  }
  for (const auto& id : a.SpecificSkipGroups) {
    if (auto g = findGroup(a.Groups, id); !g) return base::Fail(Wrapped("invalid specific skip group", g.error()));
  }
  if (a.SpecificGroups.size() == 1) {
    auto group = findGroup(a.Groups, a.SpecificGroups.front());
    for (const auto& id : a.SpecificCases) {
      if (auto s = findCase(**group, id); !s) {
        return base::Fail(Wrapped(fmt::format("invalid specific cases for group {}", (*group)->Id), s.error()));
      }
    }
  }
  return {};
}

bool contains(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

std::pair<std::vector<std::string>, base::Status> TestOrchestrator::evaluateSelection(const PrepareArgs& args) {
  if (auto s = validateSelection(args.Groups); !s) return {{}, s};
  if (auto s = validateSpecificTests(args); !s) return {{}, s};

  std::map<std::string, selectionMap> selection;
  for (const auto& g : args.Groups) {
    auto& cases = selection[g->Id];
    for (const auto& tc : g->TestCases) cases[tc->Id] = true;
  }
  for (size_t i = 0; i < machine_.Selection.size(); ++i) {
    const auto& sel = machine_.Selection[i];
    auto verdict = evaluateBooleanExpression(sel.Condition);
    if (!verdict) {
      return {{}, base::Fail(base::Error(fmt::format("conditional test {}: invalid condition: {}", i + 1,
                                                     verdict.error().What()),
                                         verdict.error()))};
    }
    for (const auto& t : sel.Tests) {
      auto group = findGroup(args.Groups, t.GroupId);
      for (const auto& caseId : t.TestCases(**group)) selection[t.GroupId][caseId] = *verdict;
    }
  }

  std::vector<std::string> notes{"\nNote: \n"};
  if (!args.SpecificGroups.empty()) {
    for (const auto& g : args.Groups) {
      auto& cases = selection[g->Id];
      if (!contains(args.SpecificGroups, g->Id)) {
        for (auto& [_, on] : cases) on = false;
        continue;
      }
      if (!args.SpecificCases.empty()) continue;
      for (const auto& tc : g->TestCases) {
        if (!cases[tc->Id]) {
          notes.push_back(fmt::format(" * {} was unselected due to ConditionalTests constraints. This could be due to "
                                      "incorrect device.json configuration\n",
                                      tc->Id));
        }
      }
    }
  }
  if (!args.SpecificCases.empty() && args.SpecificGroups.size() == 1) {
    auto group = findGroup(args.Groups, args.SpecificGroups.front());
    auto& cases = selection[(*group)->Id];
    for (const auto& tc : (*group)->TestCases) {
      if (!contains(args.SpecificCases, tc->Id)) {
        cases[tc->Id] = false;
      } else if (!cases[tc->Id]) {
        notes.push_back(fmt::format("{} was unselected due to ConditionalTests constraints", tc->Id));
      }
    }
  }
  for (const auto& id : args.SpecificSkipGroups) {
    for (auto& [_, on] : selection[id]) on = false;
  }
  bool any = std::any_of(selection.begin(), selection.end(), [](const auto& g) {
    return std::any_of(g.second.begin(), g.second.end(), [](const auto& c) { return c.second; });
  });
  if (!any) {
    return {notes, base::Fail("No tests are selected to run - check device.json configuration parameters for the tests "
                              "you are trying to run. Please check the documentation.")};
  }
  selection_ = std::move(selection);
  return {notes, {}};
}

bool TestOrchestrator::isGroupSelected(const std::string& groupId) const {
  auto it = selection_.find(groupId);
  if (it == selection_.end()) return false;
  return std::any_of(it->second.begin(), it->second.end(), [](const auto& c) { return c.second; });
}

base::Result<dependencyMap> TestOrchestrator::evaluateOrder(const PrepareArgs& args) {
  if (auto s = validateOrder(args.Groups); !s) return base::Fail(s.error());
  if (auto s = validateSpecificTests(args); !s) return base::Fail(s.error());
  dependencyMap deps;
  for (const auto& g : args.Groups) deps[g->Id];
  if (!args.SpecificGroups.empty() || !args.SpecificCases.empty() || !args.SpecificSkipGroups.empty()) return deps;
  for (const auto& list : machine_.Order) {
    for (size_t k = 1; k < list.size(); ++k) {
      for (const auto& later : list[k].TestGroups) {
        deps[later].insert(list[k - 1].TestGroups.begin(), list[k - 1].TestGroups.end());
      }
    }
  }
  if (auto s = validateCycles(deps); !s) return base::Fail(s.error());
  return deps;
}

base::Status TestOrchestrator::validateOrder(const std::vector<TestGroupPtr>& groups) {
  bool firstStarUsed = false, lastStarUsed = false;
  for (size_t i = 0; i < machine_.Order.size(); ++i) {
    auto& list = machine_.Order[i];
    const size_t n = i + 1;
    if (list.empty()) return base::Fail(fmt::format("order constraint {}: must have at least 1 entry", n));
    std::set<std::string> named;
    for (const auto& entry : list) {
      for (const auto& id : entry.TestGroups) {
        if (id != kStar) named.insert(id);
      }
    }
    bool starInList = false;
    std::set<std::string> seen;
    for (size_t j = 0; j < list.size(); ++j) {
      auto& entry = list[j];
      const size_t m = j + 1;
      if (entry.TestGroups.empty()) {
        return base::Fail(fmt::format("order constraint {}: entry {}: must have at least one group", n, m));
      }
      const std::vector<std::string> ids = entry.TestGroups;
      for (const auto& id : ids) {
        if (id != kStar) {
          if (auto g = findGroup(groups, id); !g) {
            return base::Fail(Wrapped(fmt::format("order constraint {}", n), g.error()));
          }
          if (!seen.insert(id).second) {
            return base::Fail(
                fmt::format("order constraint {}: group {} used more than once; groups must not be repeated", n, id));
          }
          continue;
        }
        if (starInList) {
          return base::Fail(fmt::format(
              "order constraint {}: \"*\" used more than once; at most one \"*\" is allowed in one constraint list", n));
        }
        if (ids.size() > 1) {
          return base::Fail(fmt::format("order constraint {}: entry {}: an entry must be either a \"*\", a single "
                                        "group id, or multiple group ids",
                                        n, m));
        }
        const bool first = j == 0, last = j + 1 == list.size();
        if (!first && !last) {
          return base::Fail(
              fmt::format("order constraint {}: entry {}: a \"*\" must be used as either first or last entry", n, m));
        }
        bool& used = first ? firstStarUsed : lastStarUsed;
        if (used) {
          return base::Fail(fmt::format("order constraint {}: \"*\" used more than once; at most one \"*\" is allowed "
                                        "to be used as the {} element in all constraint lists",
                                        n, first ? "first" : "last"));
        }
        used = true;
        starInList = true;
        std::vector<std::string> rest;
        for (const auto& g : groups) {
          if (isGroupSelected(g->Id) && !named.count(g->Id)) rest.push_back(g->Id);
        }
        std::sort(rest.begin(), rest.end());
        if (rest.empty()) {
          logger::Default()->Warn(fmt::format("order constraint {}: no remaining test group found for \"*\"; please "
                                              "remove \"*\" from this constraint if this is not intentional",
                                              n));
        }
        entry.TestGroups = std::move(rest);
      }
    }
  }
  return {};
}

base::Status TestOrchestrator::validateCycles(const dependencyMap& deps) const {
  for (const auto& [group, _] : deps) {
    std::vector<std::string> path;
    if (checkCycle(deps, group, path)) {
      return base::Fail(fmt::format("found dependency cycle in test group ordering: {}", fmt::join(path, " -> ")));
    }
  }
  return {};
}

base::Result<std::vector<Feature>> TestOrchestrator::evaluateFeatures(const std::vector<TestGroupPtr>& groups) const {
  std::vector<Feature> applicable;
  const auto& all = machine_.Features;
  for (size_t i = 0; i < all.size(); ++i) {
    const Feature& f = all[i];
    const size_t n = i + 1;
    bool applies = true;
    if (!f.Condition.empty()) {
      auto verdict = evaluateBooleanExpression(f.Condition);
      if (!verdict) {
        return base::Fail(
            base::Error(fmt::format("features {}: invalid condition: {}", n, verdict.error().What()), verdict.error()));
      }
      applies = *verdict;
    }
    for (const auto* tests : {&f.Tests, &f.OneOfTests}) {
      if (auto s = validateFeatureTests(groups, *tests); !s) {
        return base::Fail(Wrapped(fmt::format("features {}", n), s.error()));
      }
    }
    if (applies) applicable.push_back(f);
  }
  for (size_t i = 0; i < all.size(); ++i) {
    for (size_t k = 0; k < i; ++k) {
      if (SameFeature(all[k], all[i])) return base::Fail(fmt::format("duplicate features '{}' found", all[i].Name));
    }
  }
  return applicable;
}

}  // namespace vytrig::orchestrator
