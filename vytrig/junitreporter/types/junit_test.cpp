#include "vytrig/junitreporter/types/junit.h"

#include <gtest/gtest.h>

#include "vytrig/junitreporter/types/test_result.h"

namespace vytrig::junitreporter::types {
namespace {

using base::xmlwriter::Write;

TEST(JUnitXmlTest, CaseForms) {
  struct Case {
    const char* name;
    JUnitTestCaseResult c;
    std::string want;
  };
  JUnitTestCaseResult full;
  full.ClassName = "cls";
  full.Name = "n";
  full.Time = 3;
  full.FailureMessage = JUnitFailureMessage{"", "boom <1>"};
  full.Skipped = JUnitSkippedMessage{};
  full.Error = "e";
  full.SystemOut = "out";
  full.SystemErr = "err";
  JUnitTestCaseResult pass;
  pass.Name = "p";
  const Case cases[] = {
      {"plain pass: empty class name written, zero time left out", pass, "<testcase classname=\"\" name=\"p\"></testcase>"},
      {"every child in order", full,
       "<testcase classname=\"cls\" name=\"n\" time=\"3\">\n\t<failure type=\"\">boom &lt;1&gt;</failure>\n"
       "\t<skipped></skipped>\n\t<error>e</error>\n\t<system-out>out</system-out>\n\t<system-err>err</system-err>\n"
       "</testcase>"},
  };
  for (const auto& c : cases) EXPECT_EQ(Write(ToXml(c.c)), c.want) << c.name;
}

TEST(JUnitXmlTest, GroupAndSuiteForms) {
  JUnitTestSuiteResult empty;
  empty.Name = "S results";
  EXPECT_EQ(Write(ToXml(empty)),
            "<testsuites name=\"S results\" time=\"0\" tests=\"0\" failures=\"0\" skipped=\"0\" errors=\"0\" "
            "disabled=\"0\"></testsuites>");
  JUnitTestSuiteResult unnamed;
  EXPECT_TRUE(Write(ToXml(unnamed)).starts_with("<testsuites time=\"0\" tests=\"0\""));

  JUnitTestGroupResult g;
  g.Name = "G";
  g.Tests = 1;
  g.Error = "bad";
  g.GroupProperties = JUnitProperties{{{"k", "v"}, {"", "only value"}}};
  JUnitTestCaseResult c;
  c.Name = "c";
  g.TestCases.push_back(c);
  EXPECT_EQ(Write(ToXml(g)),
            "<testsuite name=\"G\" package=\"\" tests=\"1\" failures=\"0\" time=\"0\" disabled=\"0\" errors=\"0\" "
            "skipped=\"0\">\n\t<testcase classname=\"\" name=\"c\"></testcase>\n\t<properties>\n"
            "\t\t<property name=\"k\" value=\"v\"></property>\n\t\t<property value=\"only value\"></property>\n"
            "\t</properties>\n\t<error>bad</error>\n</testsuite>");
}

TEST(JUnitParseTest, ReadsWhatItNeeds) {
  const std::string xml = R"(<?xml version="1.0"?>
<testsuites name="x" tests="9" extra="ignored">
  <testsuite name="g1" tests="2" failures="0" errors="1" disabled=" 2 " time="">
    <testcase classname="c" name="a" time="4"><failure type="T">line1
line2</failure><system-out><![CDATA[<raw>]]></system-out></testcase>
    <testcase name="b"><skipped>  </skipped><error>e &amp; &#34;q&#34;</error><other/></testcase>
    <error>group error</error>
  </testsuite>
  <testsuite name="g2"/>
</testsuites>)";
  auto s = ParseJUnitSuiteResult(xml);
  ASSERT_TRUE(s) << s.error().What();
  EXPECT_EQ(s->Tests, 9);
  ASSERT_EQ(s->Groups.size(), 2u);
  const auto& g = s->Groups[0];
  EXPECT_EQ(g.Errors, 1);
  EXPECT_EQ(g.Disabled, 2);
  EXPECT_EQ(g.Time, 0);
  EXPECT_EQ(g.Error, "group error");
  ASSERT_EQ(g.TestCases.size(), 2u);
  EXPECT_EQ(g.TestCases[0].Time, 4);
  ASSERT_TRUE(g.TestCases[0].FailureMessage);
  EXPECT_EQ(g.TestCases[0].FailureMessage->Type, "T");
  EXPECT_EQ(g.TestCases[0].FailureMessage->Message, "line1\nline2");
  EXPECT_EQ(g.TestCases[0].SystemOut, "<raw>");
  ASSERT_TRUE(g.TestCases[1].Skipped);
  EXPECT_EQ(g.TestCases[1].Skipped->Message, "  ");
  EXPECT_EQ(g.TestCases[1].Error, "e & \"q\"");
}

TEST(JUnitParseTest, Refusals) {
  struct Case {
    const char* name;
    std::string xml;
    std::string wantInError;
  };
  const Case cases[] = {
      {"root is a single testsuite", "<testsuite></testsuite>", "<testsuites>"},
      {"not XML", "garbage <<", "XML syntax error"},
      {"empty file", "", "XML syntax error"},
      {"unclosed root", "<testsuites><testsuite>", "XML syntax error"},
      {"fractional time", "<testsuites><testsuite><testcase time=\"1.5\"/></testsuite></testsuites>", "\"time\""},
      {"negative counter", "<testsuites><testsuite failures=\"-1\"/></testsuites>", "\"failures\""},
      {"counter too large", "<testsuites tests=\"99999999999999999999\"/>", "\"tests\""},
      {"text in counter", "<testsuites><testsuite errors=\"many\"/></testsuites>", "\"errors\""},
  };
  for (const auto& c : cases) {
    auto s = ParseJUnitSuiteResult(c.xml);
    ASSERT_FALSE(s) << c.name;
    EXPECT_NE(s.error().What().find(c.wantInError), std::string::npos) << c.name << ": " << s.error().What();
  }
}

TEST(TestResultJsonTest, DecodesAndRefusesWrongKinds) {
  auto r = TestResultFromJson(nlohmann::json::parse(
      R"({"testCategoryName":"cat","testCaseName":"n","failure":{"type":"T","message":"m"},
          "skipped":{"message":"s"},"passed":true,"duration":12,"unknown":1})"));
  ASSERT_TRUE(r) << r.error().What();
  EXPECT_EQ(r->TestCategoryName, "cat");
  ASSERT_TRUE(r->Failure);
  EXPECT_EQ(r->Failure->Type, "T");
  EXPECT_EQ(r->Skipped->Message, "s");
  EXPECT_FALSE(r->Error);
  EXPECT_EQ(r->Duration, 12);

  auto noDuration = TestResultFromJson(nlohmann::json::parse(R"({"testCaseName":"n"})"));
  ASSERT_TRUE(noDuration);
  EXPECT_FALSE(noDuration->Duration);

  for (const char* bad : {R"({"duration":1.5})", R"({"testCaseName":3})", R"({"error":"text"})", R"([])"})
    EXPECT_FALSE(TestResultFromJson(nlohmann::json::parse(bad))) << bad;
}

TEST(ExecutionResultTest, Texts) {
  EXPECT_EQ(ToString(ExecutionResult::Passed), "Test Passed Successfully");
  EXPECT_EQ(ToString(ExecutionResult::Failed), "Test Failed");
  EXPECT_EQ(ToString(ExecutionResult::ExecutionError), "Execution Error");
  EXPECT_EQ(ToString(ExecutionResult::TimedOut), "Execution Timed Out");
  EXPECT_EQ(ToString(ExecutionResult::Skipped), "Test Skipped");
}

}  // namespace
}  // namespace vytrig::junitreporter::types

namespace vytrig::junitreporter::types {
namespace {

// Every truncation and single-byte change of a real result file either
// reads or fails cleanly.
TEST(JUnitParseTest, DamagedFilesNeverCrash) {
  const std::string good =
      "<testsuites><testsuite name=\"g\" tests=\"2\" errors=\"1\"><testcase name=\"a\" time=\"3\"><failure "
      "type=\"t\">m &amp; n</failure></testcase><testcase name=\"b\"><error><![CDATA[x]]></error></testcase>"
      "</testsuite></testsuites>";
  ASSERT_TRUE(ParseJUnitSuiteResult(good));
  int failures = 0;
  for (size_t n = 0; n < good.size(); ++n) failures += !ParseJUnitSuiteResult(good.substr(0, n)).has_value();
  EXPECT_EQ(failures, static_cast<int>(good.size()));  // no proper prefix is a whole document
  for (size_t i = 0; i < good.size(); ++i) {
    for (char c : {'\0', '<', '>', '"', '&', '-', '\xff'}) {
      std::string bad = good;
      bad[i] = c;
      auto r = ParseJUnitSuiteResult(bad);
      if (r) (void)ToXml(*r);
    }
  }
}

}  // namespace
}  // namespace vytrig::junitreporter::types
