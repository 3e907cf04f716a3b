// The merge of a user's configuration file into another suite's template,
// through MergeConfigData with real files, and its pieces alone.
#include "vytrig/updater/config_migration.h"

#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"
#include "vytrig/updater/config_generator.h"

namespace vytrig::updater {
namespace {

using nlohmann::json;

struct MergeCase {
  const char* name;
  std::string existing, oldTemplate, newTemplate;
  std::string want;  // compact JSON of the result, or the error text when wantError
  bool wantError = false;
};

std::string Merge(const MergeCase& c, base::testing::TempDir& dir, bool* failed) {
  TestSuiteConfigData cfg{dir.Write("existing.json", c.existing), c.oldTemplate, dir / "new.json", c.newTemplate, ""};
  GenerateConfigFileFromTemplateStruct generator;
  RemoveOptionalConfigFields remover;
  auto merged = generator.MergeConfigData(cfg, remover);
  *failed = !merged;
  return merged ? *merged : merged.error().What();
}

TEST(MergeConfigDataTest, CarriesTheUsersValuesIntoTheNewTemplate) {
  const MergeCase cases[] = {
      {"new key appears", R"({"a":1,"b":{"c":2}})", R"({"a":0,"b":{"c":0}})", R"({"a":0,"b":{"c":0,"d":3}})",
       R"({"a":1,"b":{"c":2,"d":3}})"},
      {"optional key the user removed stays removed", R"({"a":1,"b":{"c":2}})", R"({"a":0,"b":{"c":0,"d":3}})",
       R"({"a":0,"b":{"c":0,"d":3}})", R"({"a":1,"b":{"c":2}})"},
      {"key only in the existing file is dropped", R"({"a":1,"gone":true})", R"({"a":0})", R"({"a":0,"n":"x"})",
       R"({"a":1,"n":"x"})"},
      {"auth is taken whole", R"({"auth":{"method":"file","credentials":{"profile":"p"}}})",
       R"({"auth":{"method":"env"}})", R"({"auth":{"method":"env","region":"r"}})",
       R"({"auth":{"credentials":{"profile":"p"},"method":"file"}})"},
      {"nested auth is taken whole too", R"({"x":{"auth":{"k":1}}})", R"({"x":{"auth":{"k":0}}})",
       R"({"x":{"auth":{"k":0,"extra":2}}})", R"({"x":{"auth":{"k":1}}})"},
      {"text where the template has an object", R"({"a":"text"})", R"({"a":"t"})", R"({"a":{"b":1}})",
       R"({"a":"text"})"},
      {"name/value lists: the removed name goes, the new one comes",
       R"({"l":[{"name":"A","value":5}]})", R"({"l":[{"name":"A","value":0},{"name":"B","value":0}]})",
       R"({"l":[{"name":"A","value":0},{"name":"B","value":0},{"name":"C","value":7}]})",
       R"({"l":[{"name":"A","value":5},{"name":"C","value":7}]})"},
      {"name/value lists: extra user elements pad the template with its first element",
       R"({"l":[{"name":"A","value":1},{"name":"B","value":2},{"name":"C","value":3},{"name":"D","value":4}]})",
       R"({"l":[{"name":"A","value":0},{"name":"B","value":0}]})",
       R"({"l":[{"name":"A","value":0},{"name":"B","value":0}]})",
       R"({"l":[{"name":"A","value":1},{"name":"A","value":1},{"name":"A","value":1},{"name":"B","value":2}]})"},
      {"id lists are written sorted by id", R"([{"id":"z","v":1},{"id":"a","v":2}])", R"([{"id":"t","v":0}])",
       R"([{"id":"t","v":0,"w":9}])", R"([{"id":"a","v":2,"w":9},{"id":"z","v":1,"w":9}])"},
      {"plain lists merge position by position", R"({"l":[{"k":1},{"k":2},{"k":3}]})", R"({"l":[{"k":0}]})",
       R"({"l":[{"k":0,"n":5}]})", R"({"l":[{"k":1,"n":5},{"k":2,"n":5},{"k":3,"n":5}]})"},
      {"a longer template list keeps its own tail", R"({"l":[{"k":1}]})", R"({"l":[]})",
       R"({"l":[{"k":0},{"k":8},{"k":9}]})", R"({"l":[{"k":1},{"k":8},{"k":9}]})"},
      {"empty template list stays empty when the old one was empty", R"({"l":[1,2]})", R"({"l":[]})", R"({"l":[]})",
       R"({"l":[]})"},
      {"empty template list against a non-empty old one", R"({"l":[{"k":1}]})", R"({"l":[{"k":0}]})", R"({"l":[]})",
       "document structure is not consistent", true},
      {"longer template list against a plain old one", R"({"l":[{"k":1}]})", R"({"l":[{"k":0}]})",
       R"({"l":[{"k":0},{"k":8},{"k":9}]})", "document structure is not consistent", true},
      {"null in the existing file", R"({"a":null})", R"({"a":1})", R"({"a":1})",
       "merging old config with new template failed", true},
      {"list where the template has none", R"({"a":[1]})", R"({"a":1})", R"({"a":{"b":1}})",
       R"(failed to migrate data to {"b":1})", true},
      {"name/value template and a user element that is not an object", R"({"l":[1]})",
       R"({"l":[{"name":"A","value":0}]})", R"({"l":[{"name":"A","value":0}]})",
       " Document structure has changed. merging old config with new template failed", true},
      {"object names cannot be compared", R"({"l":[{"name":{"x":1},"value":1}]})", R"({"l":[]})",
       R"({"l":[{"name":{"x":1},"value":0}]})", "merging old config with new template failed", true},
      {"old template list where the user has an object", R"({"a":{"x":1}})", R"({"a":[1]})", R"({"a":{"x":0}})",
       "failed to cast data type", true},
      {"empty old template is not JSON", R"({"a":1})", "", R"({"a":2})",
       "the old configuration template is not JSON (error at byte 1)", true},
  };
  for (const auto& c : cases) {
    base::testing::TempDir dir;
    bool failed = false;
    std::string got = Merge(c, dir, &failed);
    EXPECT_EQ(failed, c.wantError) << c.name << ": " << got;
    if (c.wantError) {
      EXPECT_EQ(got, c.want) << c.name;
    } else if (!failed) {
      EXPECT_EQ(json::parse(got), json::parse(c.want)) << c.name << ": " << got;
    }
  }
}

TEST(MergeConfigDataTest, WritesSortedTwoBlankIndentedJsonWithoutHtmlEscapes) {
  base::testing::TempDir dir;
  bool failed = false;
  std::string got = Merge({"", R"({"b":"<a&b>","a":[1,{}],"n":1e21,"f":0.000001})", R"({"b":"","a":[],"n":0,"f":0})",
                           R"({"b":"","a":[9,{}],"n":0,"f":0,"e":{}})", ""},
                          dir, &failed);
  ASSERT_FALSE(failed) << got;
  EXPECT_EQ(got, "{\n  \"a\": [\n    1,\n    {}\n  ],\n  \"b\": \"<a&b>\",\n  \"e\": {},\n  \"f\": 0.000001,\n"
                 "  \"n\": 1e+21\n}\n");
}

TEST(MergeConfigDataTest, EmptyExistingFileOrTemplateGivesEmptyText) {
  base::testing::TempDir dir;
  bool failed = false;
  EXPECT_EQ(Merge({"", "", R"({"a":0})", R"({"a":0})", ""}, dir, &failed), "");
  EXPECT_FALSE(failed);
  EXPECT_EQ(Merge({"", R"({"a":1})", R"({"a":0})", "", ""}, dir, &failed), "");
  EXPECT_FALSE(failed);

  GenerateConfigFileFromTemplateStruct generator;
  RemoveOptionalConfigFields remover;
  auto missing = generator.MergeConfigData({dir / "nowhere.json", "{}", "", R"({"a":1})", ""}, remover);
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().What().find("nowhere.json"), std::string::npos);
}

TEST(MigrateDataRecursivelyTest, ListsAlone) {
  // A one-element template list and three existing elements: three merged
  // copies of the template's element.
  json src = json::parse(R"([{"a":1},{"a":2},{"a":3}])");
  json tmpl = json::parse(R"([{"a":0,"b":"t"}])");
  ASSERT_TRUE(MigrateDataRecursively(&src, &tmpl));
  EXPECT_EQ(tmpl, json::parse(R"([{"a":1,"b":"t"},{"a":2,"b":"t"},{"a":3,"b":"t"}])"));

  // A name that occurs twice in the template gets the user's element twice.
  src = json::parse(R"([{"name":"A","value":4}])");
  tmpl = json::parse(R"([{"name":"A","value":0},{"name":"B","value":0},{"name":"A","value":1}])");
  ASSERT_TRUE(MigrateDataRecursively(&src, &tmpl));
  EXPECT_EQ(tmpl, json::parse(R"([{"name":"A","value":4},{"name":"B","value":0},{"name":"A","value":4}])"));

  // A template list whose first element is not an object cannot be padded.
  src = json::parse("[1,2]");
  tmpl = json::parse("[0]");
  auto st = MigrateDataRecursively(&src, &tmpl);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().What(), kMergeFailed);

  EXPECT_TRUE(MigrateDataRecursively(nullptr, &tmpl));
}

TEST(MergeHelpersTest, ListKindsSortingAndRemoval) {
  EXPECT_TRUE(CheckIfArrConsistsOfMapsWithProvidedKeys(json::parse(R"([{"name":1,"value":2}])"), {"name", "value"}));
  EXPECT_FALSE(CheckIfArrConsistsOfMapsWithProvidedKeys(json::array(), {"id"}));
  EXPECT_FALSE(CheckIfArrConsistsOfMapsWithProvidedKeys(json::parse(R"([{"id":1},2])"), {"id"}));
  EXPECT_FALSE(CheckIfArrConsistsOfMapsWithProvidedKeys(json::parse(R"([{"name":1}])"), {"name", "value"}));

  json list = json::parse(R"([{"id":"b"},{"id":"B"},{"id":"a"}])");
  ASSERT_TRUE(SortArrOfMaps("id", list));
  EXPECT_EQ(list, json::parse(R"([{"id":"B"},{"id":"a"},{"id":"b"}])")) << "byte order";
  json numbers = json::parse(R"([{"id":2},{"id":1}])");
  EXPECT_FALSE(SortArrOfMaps("id", numbers)) << "ids must be texts";

  EXPECT_EQ(RemoveIndexFromSlice(json::parse("[1,2,3]"), 1), json::parse("[1,3]"));
  EXPECT_EQ(RemoveIndexFromSlice(json::parse("[1]"), 5), json::parse("[1]"));

  json original = json::parse(R"({"a":{"b":[1]}})");
  auto copy = CloneObjects(original);
  ASSERT_TRUE(copy);
  (*copy)["a"]["b"].push_back(2);
  EXPECT_EQ(original["a"]["b"].size(), 1u) << "the copy shares nothing";
  EXPECT_FALSE(CloneObjects(json::array()));
}

}  // namespace
}  // namespace vytrig::updater
