#include "vytrig/command/listeners/cli/types/list_output.h"

#include <gtest/gtest.h>

namespace vytrig::command::listeners::cli::types {
namespace {

TEST(ListOutput, NoSuitesIsNull) {
  EXPECT_EQ(ToJsonText(ListSuitesOutput{}), "{\n    \"suites\": null\n}\n");
}

TEST(ListOutput, SuitesUseKeyAndEscapeHtml) {
  suite::types::Suite s;
  s.Id = "Zlk";
  s.Version = "1.3.0";
  s.Title = "Zelkos <qual> & more";
  s.Details = "d";
  EXPECT_EQ(ToJsonText(MakeListSuitesOutput({s})),
            "{\n"
            "    \"suites\": [\n"
            "        {\n"
            "            \"id\": \"Zlk_1.3.0\",\n"
            "            \"title\": \"Zelkos \\u003cqual\\u003e \\u0026 more\",\n"
            "            \"details\": \"d\"\n"
            "        }\n"
            "    ]\n"
            "}\n");
}

TEST(ListOutput, GroupsAndTestCasesInGivenOrder) {
  auto g1 = std::make_shared<suite::types::TestGroup>();
  g1->Id = "zeta";
  g1->Title = "Z";
  g1->Details = "z";
  auto g2 = std::make_shared<suite::types::TestGroup>();
  g2->Id = "alpha";
  g2->Title = "A";
  g2->Details = "a";
  EXPECT_EQ(ToJsonText(MakeListGroupsOutput("S_1", {g1, g2})),
            "{\n    \"suiteId\": \"S_1\",\n    \"groups\": [\n"
            "        {\n            \"id\": \"zeta\",\n            \"title\": \"Z\",\n            \"details\": \"z\"\n        },\n"
            "        {\n            \"id\": \"alpha\",\n            \"title\": \"A\",\n            \"details\": \"a\"\n        }\n"
            "    ]\n}\n");
  EXPECT_EQ(ToJsonText(MakeListTestCasesOutput("S_1", "zeta", {})),
            "{\n    \"suiteId\": \"S_1\",\n    \"groupId\": \"zeta\",\n    \"testcases\": null\n}\n");
  auto t = std::make_shared<suite::types::TestCase>();
  t->Id = "t\"1";
  t->Title = "T";
  t->Details = "line\nbreak";
  EXPECT_EQ(ToJsonText(MakeListTestCasesOutput("S_1", "zeta", {t})),
            "{\n    \"suiteId\": \"S_1\",\n    \"groupId\": \"zeta\",\n    \"testcases\": [\n"
            "        {\n            \"id\": \"t\\\"1\",\n            \"title\": \"T\",\n            \"details\": \"line\\nbreak\"\n        }\n"
            "    ]\n}\n");
}

}  // namespace
}  // namespace vytrig::command::listeners::cli::types
