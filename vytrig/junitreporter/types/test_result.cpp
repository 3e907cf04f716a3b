#include "vytrig/junitreporter/types/test_result.h"

namespace vytrig::junitreporter::types {
namespace {

base::Status Text(const nlohmann::json& j, const char* key, std::string& out) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return {};
  if (!it->is_string()) return base::Fail(std::string("\"") + key + "\" must be a string");
  out = it->get<std::string>();
  return {};
}

template <typename Msg>
base::Status Message(const nlohmann::json& j, const char* key, bool withType, std::optional<Msg>& out) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return {};
  if (!it->is_object()) return base::Fail(std::string("\"") + key + "\" must be an object");
  Msg m;
  if (auto s = Text(*it, "message", m.Message); !s) return base::Fail(std::string(key) + ": " + s.error().What());
  if constexpr (requires { m.Type; }) {
    if (withType)
      if (auto s = Text(*it, "type", m.Type); !s) return base::Fail(std::string(key) + ": " + s.error().What());
  }
  out = std::move(m);
  return {};
}

}  // namespace

base::Result<TestResult> TestResultFromJson(const nlohmann::json& j) {
  if (!j.is_object()) return base::Fail("testResult must be an object");
  TestResult r;
  for (auto s : {Text(j, "testCategoryName", r.TestCategoryName), Text(j, "testCaseName", r.TestCaseName),
                 Message(j, "failure", true, r.Failure), Message(j, "error", true, r.Error),
                 Message(j, "skipped", false, r.Skipped)})
    if (!s) return base::Fail(s.error());
  if (auto it = j.find("passed"); it != j.end() && !it->is_null()) {
    if (!it->is_boolean()) return base::Fail("\"passed\" must be a boolean");
    r.Passed = it->get<bool>();
  }
  if (auto it = j.find("duration"); it != j.end() && !it->is_null()) {
    if (!it->is_number_integer()) return base::Fail("\"duration\" must be a whole number of seconds");
    r.Duration = it->get<int64_t>();
  }
  return r;
}

}  // namespace vytrig::junitreporter::types
