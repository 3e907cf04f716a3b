// Rules of the service models that the generator takes on trust: where a
// model transcribes a record's checks in their stated order ("checkOrder"),
// the order in which the SDK's check visits the record (each field's
// required and minimum rules in field order, then the nested checks of the
// fields holding checked records) is that order; and the operations whose
// answer is discarded are exactly those whose output has no fields.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;

const std::string kModels = std::string(VYT_TEST_SOURCE_DIR) + "/../../kez-sdk/models";

nlohmann::json Model(const std::string& file) { return nlohmann::json::parse(std::ifstream(file)); }

// The element type of a list or map type, recursively.
std::string Leaf(std::string t) {
  while (t.starts_with("list<") || t.starts_with("map<")) t = t.substr(t.find('<') + 1, t.size() - t.find('<') - 2);
  return t;
}

// The checks as the SDK runs them, in the words of "checkOrder".
std::vector<std::string> CheckSequence(const nlohmann::json& record, const std::map<std::string, bool>& checked) {
  std::vector<std::string> out;
  for (const auto& f : record["fields"]) {
    const std::string name = f["name"];
    if (f.value("required", false)) out.push_back(name + " required");
    if (f.contains("min")) out.push_back(name + " min " + std::to_string(f["min"].get<long long>()));
  }
  for (const auto& f : record["fields"]) {
    auto it = checked.find(Leaf(f["type"]));
    if (it != checked.end() && it->second) out.push_back(f["name"].get<std::string>() + " nested");
  }
  return out;
}

TEST(ServiceModelRules, StatedCheckOrdersAreTheOrderTheChecksRun) {
  int transcribed = 0;
  for (const auto& e : fs::directory_iterator(kModels)) {
    if (e.path().extension() != ".json") continue;
    SCOPED_TRACE(e.path().filename().string());
    const auto m = Model(e.path());
    std::map<std::string, bool> checked;
    for (const auto& r : m["records"]) checked[r["name"]] = r.value("check", false);
    for (const auto& r : m["records"]) {
      if (!r.contains("checkOrder")) continue;
      ++transcribed;
      EXPECT_TRUE(r.value("check", false)) << r["name"];
      EXPECT_EQ(CheckSequence(r, checked), r["checkOrder"].get<std::vector<std::string>>()) << r["name"];
    }
  }
  EXPECT_GE(transcribed, 39) << "the systems-management model states 39 orders";
}

TEST(ServiceModelRules, TavvDiscardsTheAnswersOfExactlyTheOperationsWithoutOutput) {
  const auto m = Model(kModels + "/tavv.json");
  std::map<std::string, size_t> fields;
  for (const auto& r : m["records"]) fields[r["name"]] = r["fields"].size();
  int discarding = 0;
  for (const auto& op : m["operations"]) {
    const bool discards = op.value("discardBody", false);
    discarding += discards;
    EXPECT_EQ(discards, fields.at(op["output"]) == 0) << op["name"];
  }
  EXPECT_EQ(discarding, 23);
}

}  // namespace
