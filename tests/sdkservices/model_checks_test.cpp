// The checks a model transcribes for its checked records ("checks": the
// order in which each record's Validate reports) against the order its
// fields imply under the generic validator: every field's own rules in
// declared order (required, then minimum length or value; a URI text
// without a minimum is held to 1), then the nested checks of the fields
// that hold checked records. Models without transcribed checks are skipped.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;

std::string ModelsDir() { return std::string(VYT_TEST_SOURCE_DIR) + "/../../kez-sdk/models"; }

// The record a field type holds: "R", "list<R>" and "map<R>" give R.
std::string Held(std::string type, bool& container) {
  container = false;
  for (const char* c : {"list<", "map<"}) {
    if (type.rfind(c, 0) == 0 && type.back() == '>') {
      type = type.substr(std::string(c).size(), type.size() - std::string(c).size() - 1);
      container = true;
    }
  }
  return type;
}

bool IsNumber(const std::string& type) {
  return type == "integer" || type == "long" || type == "double" || type == "float";
}

std::vector<std::string> Implied(const nlohmann::json& rec, const std::map<std::string, bool>& checked) {
  std::vector<std::string> out;
  for (const auto& f : rec.at("fields")) {
    const std::string name = f.at("name");
    const std::string type = f.at("type");
    if (f.value("required", false)) out.push_back(name + " required");
    nlohmann::json min = f.contains("min") ? f["min"] : nlohmann::json();
    if (min.is_null() && f.value("location", "") == "uri" && type == "string") min = 1;
    if (!min.is_null()) out.push_back(name + (IsNumber(type) ? " at least " : " min length ") + min.dump());
  }
  for (const auto& f : rec.at("fields")) {
    bool container = false;
    const std::string held = Held(f.at("type"), container);
    auto it = checked.find(held);
    if (it != checked.end() && it->second) out.push_back(f.at("name").get<std::string>() + (container ? "[]" : "") + " nested");
  }
  return out;
}

TEST(ModelChecks, TranscribedOrderIsTheOrderTheFieldsImply) {
  int models = 0;
  for (const auto& entry : fs::directory_iterator(ModelsDir())) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path());
    const auto m = nlohmann::json::parse(in);
    const auto& recs = m.at("records");
    bool transcribed = false;
    std::map<std::string, bool> checked;
    for (const auto& r : recs) {
      checked[r.at("name")] = r.value("check", false);
      transcribed = transcribed || r.contains("checks");
    }
    if (!transcribed) continue;
    ++models;
    SCOPED_TRACE(entry.path().filename().string());
    int compared = 0;
    for (const auto& r : recs) {
      const std::string name = r.at("name");
      SCOPED_TRACE(name);
      if (!r.value("check", false)) {
        EXPECT_FALSE(r.contains("checks")) << "a record without a check lists none";
        continue;
      }
      ASSERT_TRUE(r.contains("checks")) << "every checked record lists its checks";
      const auto listed = r.at("checks").get<std::vector<std::string>>();
      EXPECT_FALSE(listed.empty());
      EXPECT_EQ(listed, Implied(r, checked));
      ++compared;
    }
    EXPECT_GT(compared, 0);
  }
  EXPECT_GE(models, 1);
}

// The implied order itself, on a record with every kind of rule.
TEST(ModelChecks, ImpliedOrderPutsOwnRulesFirstThenNestedRecords) {
  const auto rec = nlohmann::json::parse(R"({"name": "R", "check": true, "fields": [
    {"name": "Inner", "type": "Inner"},
    {"name": "Plain", "type": "Plain"},
    {"name": "Id", "type": "string", "location": "uri", "required": true},
    {"name": "Rate", "type": "double", "min": 1.1},
    {"name": "Items", "type": "list<Inner>", "required": true, "min": 1},
    {"name": "ByKey", "type": "map<Inner>"}]})");
  const std::map<std::string, bool> checked = {{"R", true}, {"Inner", true}, {"Plain", false}};
  EXPECT_EQ(Implied(rec, checked),
            (std::vector<std::string>{"Id required", "Id min length 1", "Rate at least 1.1", "Items required",
                                      "Items min length 1", "Inner nested", "Items[] nested", "ByKey[] nested"}));
}

}  // namespace
