#include "vytrig/supportedproducts/supported_products.h"

#include <gtest/gtest.h>

#include <sstream>

#include "vytrig/supportedproducts/console_table.h"

namespace vytrig::supportedproducts {
namespace {

TEST(SupportedProductsTest, OlderProductsFirstThenOlderSuites) {
  struct Case {
    const char* name;
    std::vector<SupportedVersion> in;
    std::vector<SupportedVersion> want;
  };
  const Case cases[] = {
      {"three entries of two products",
       {{"2.1", "1.2.0"}, {"2.0", "1.0.0"}, {"2.1", "1.1.0"}},
       {{"2.0", "1.0.0"}, {"2.1", "1.1.0"}, {"2.1", "1.2.0"}}},
      {"parts compared as numbers",
       {{"202210.10", "1.10.0"}, {"202210.9", "1.9.0"}, {"202210.10", "1.9.0"}},
       {{"202210.9", "1.9.0"}, {"202210.10", "1.9.0"}, {"202210.10", "1.10.0"}}},
      {"equal entries", {{"1.0", "1.0"}, {"1.0", "1.0"}}, {{"1.0", "1.0"}, {"1.0", "1.0"}}},
      {"empty", {}, {}},
  };
  for (const auto& c : cases) {
    SupportedProductVersionArr arr{c.in};
    arr.Sort();
    ASSERT_EQ(arr.Len(), c.want.size()) << c.name;
    for (size_t i = 0; i < c.want.size(); ++i) {
      EXPECT_EQ(arr.Items[i].ProductVersion, c.want[i].ProductVersion) << c.name << " " << i;
      EXPECT_EQ(arr.Items[i].TestSuiteVersion, c.want[i].TestSuiteVersion) << c.name << " " << i;
    }
  }
  SupportedProductVersionArr same{{{"1.0", "1.0"}, {"1.0.0", "1.0"}}};
  EXPECT_FALSE(same.Less(0, 1));  // a strict order: equal versions are not less either way
  EXPECT_FALSE(same.Less(1, 0));
}

TEST(SupportedProductsTest, ManyEqualEntriesSortSafely) {
  SupportedProductVersionArr arr;
  for (int i = 0; i < 200; ++i) arr.Items.push_back({"1.0", std::to_string(i % 3)});
  arr.Sort();
  for (size_t i = 1; i < arr.Len(); ++i) EXPECT_FALSE(arr.Less(i, i - 1)) << i;
}

TEST(SupportedProductsTest, TableOfEachFamily) {
  struct Case {
    const char* name;
    std::string family;
    std::vector<Row> rows;
    std::string want;
  };
  const Case cases[] = {
      {"zelkos",
       "Zlk",
       {{"2.0", "1.0.0"}, {"2.1", "1.1.0"}},
       "For Vyt 4.9.0, supported versions of Zelkos and test suites are:\n"
       "+================+===================+\n"
       "| Zelkos Version | TestSuite Version |\n"
       "+================+===================+\n"
       "| 2.0            | 1.0.0             |\n"
       "| 2.1            | 1.1.0             |\n"
       "+================+===================+\n"},
      {"header only",
       "Qavn",
       {},
       "For Vyt 4.9.0, supported versions of Kez Qorin ThornMoss and test suites are:\n"
       "+===================+===================+\n"
       "| ThornMoss Version | TestSuite Version |\n"
       "+===================+===================+\n"
       "+===================+===================+\n"},
      {"unknown family",
       "Other",
       {{"1", "2"}},
       "For Vyt 4.9.0, \n"
       "+===+===================+\n"
       "|   | TestSuite Version |\n"
       "+===+===================+\n"
       "| 1 | 2                 |\n"
       "+===+===================+\n"},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    SupportedProductsCheckerStruct{}.ShowSupportedProductsTable(c.rows, "4.9.0", c.family, out);
    EXPECT_EQ(out.str(), c.want) << c.name;
  }
  std::ostringstream out;
  SupportedProductsCheckerStruct{}.ShowSupportedProductsTable({}, "4.9.0", "Qavn2", out);
  EXPECT_NE(out.str().find("| ThornMoss Nucleus Version |"), std::string::npos);
  out.str("");
  SupportedProductsCheckerStruct{}.ShowSupportedProductsTable({}, "4.9.0", "Dwx", out);
  EXPECT_NE(out.str().find("Plombline test binary and test suites are:\n"), std::string::npos);
}

TEST(ConsoleTableTest, HeadersCentredCellsLeftWidthsInCharacters) {
  EXPECT_EQ(RenderTable({"A", "BB"}, {{"wide cell", "é"}}),
            "+===========+====+\n"
            "|     A     | BB |\n"
            "+===========+====+\n"
            "| wide cell | é  |\n"
            "+===========+====+\n");
  // The odd blank of a centred header goes to its right.
  EXPECT_EQ(RenderTable({"AB"}, {{"12345"}}),
            "+=======+\n"
            "|  AB   |\n"
            "+=======+\n"
            "| 12345 |\n"
            "+=======+\n");
}

}  // namespace
}  // namespace vytrig::supportedproducts
