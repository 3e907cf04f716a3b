#include "vytrig/vytserver/testsupport/fakes.h"

namespace vytrig::vytserver::testsupport {

namespace {

// "$.a.b[1]" or "a.b" -> {"a", "b", "[1]"}.
std::vector<std::string> Split(std::string path) {
  if (path.rfind("$", 0) == 0) path.erase(0, 1);
  std::vector<std::string> parts;
  std::string cur;
  for (char c : path) {
    if (c == '.' || c == '[') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
      if (c == '[') cur.push_back('[');
      continue;
    }
    cur += c;
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

bool ValidSetterPath(const std::string& p) {
  if (p.empty() || p.front() == '.' || p.back() == '.' || p.find("..") != std::string::npos) return false;
  if (p.find_first_of(" \t\n\r") != std::string::npos) return false;
  return p.substr(0, p.find('.')).find('$') == std::string::npos;
}

}  // namespace

runtypes::GetValueOutcome MemoryContext::GetValue(const std::string& jsonPath,
                                                  const std::map<std::string, nlohmann::json>& extraDefs) const {
  std::lock_guard lock(mu_);
  runtypes::GetValueOutcome out;
  auto fail = [&](const std::string& cause) {
    out.Result.UnresolvedJsonPaths.push_back(jsonPath);
    out.Error = base::Error("couldn't get value of " + jsonPath + ": " + cause);
    return out;
  };
  out.Result.EncounteredJsonPaths.push_back(jsonPath);
  nlohmann::json doc = data_;
  for (const auto& [k, v] : extraDefs) doc[k] = v;
  if (doc.empty()) return fail("there is no data in the context to get");
  if (jsonPath.empty()) return fail("the json path to get cannot be an empty string");
  const nlohmann::json* cur = &doc;
  for (const auto& part : Split(jsonPath)) {
    if (part.front() == '[') {
      std::size_t i = std::stoul(part.substr(1));
      if (!cur->is_array() || i >= cur->size()) return fail("couldn't do a json lookup: index out of range");
      cur = &(*cur)[i];
    } else {
      if (!cur->is_object() || !cur->contains(part)) return fail("couldn't do a json lookup: unknown key " + part);
      cur = &(*cur)[part];
    }
  }
  out.Result.Value = *cur;
  return out;
}

base::Status MemoryContext::PutValue(const std::string& path, const nlohmann::json& value) {
  if (!ValidSetterPath(path)) return base::Fail("invalid SJSON Path " + path);
  std::lock_guard lock(mu_);
  nlohmann::json* cur = &data_;
  for (const auto& part : Split(path)) cur = &(*cur)[part];
  *cur = value;
  return {};
}

nlohmann::json MemoryContext::Data() const {
  std::lock_guard lock(mu_);
  return data_;
}

std::optional<std::vector<runtypes::ReportedCase>> MemoryResults::ReportedCases(const std::string& groupId) const {
  std::lock_guard lock(mu_);
  auto it = groups_.find(groupId);
  if (it == groups_.end()) return std::nullopt;
  return it->second;
}

base::Status MemoryResults::SendResult(runtypes::TestRun& run, const runtypes::TestResult& result) {
  std::lock_guard lock(mu_);
  if (failNext_) {
    std::string text = *failNext_;
    failNext_.reset();
    return base::Fail(text);
  }
  auto& cases = groups_[run.TestCase().GroupId];
  runtypes::ReportedCase reported{result.TestCaseName, result.Skipped.has_value() && !result.Failure};
  bool replaced = false;
  for (auto& c : cases) {
    if (c.Name == reported.Name) {
      c = reported;
      replaced = true;
    }
  }
  if (!replaced) cases.push_back(reported);
  sent_.push_back(result);
  return {};
}

void MemoryResults::FailNextWith(std::string text) {
  std::lock_guard lock(mu_);
  failNext_ = std::move(text);
}

std::vector<runtypes::TestResult> MemoryResults::Sent() const {
  std::lock_guard lock(mu_);
  return sent_;
}

}  // namespace vytrig::vytserver::testsupport
