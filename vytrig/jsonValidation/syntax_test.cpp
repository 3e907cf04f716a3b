#include "vytrig/jsonValidation/syntax.h"

#include <gtest/gtest.h>

namespace vytrig::jsonValidation {
namespace {

TEST(ValidateJsonSyntax, AcceptsOneWellFormedValue) {
  for (const char* doc : {"{}", "[1, 2]", "\"x\"", " 12 ", "{\"a\": {\"b\": [true, null]}}\n"}) {
    EXPECT_TRUE(ValidateJsonSyntax(doc)) << doc;
  }
}

TEST(ValidateJsonSyntax, BareLetterOnOneLineReportsCharacterSix) {
  auto r = ValidateJsonSyntax("{\"a\": x}");
  ASSERT_FALSE(r);
  const std::string& text = r.error().What();
  EXPECT_EQ(text.rfind("cannot parse json due to a syntax error at line 1, character 6: ", 0), 0u) << text;
  EXPECT_NE(text.find(".\n\nRelevant JSON Content: \n\n1\t{\"a\": x}\n"), std::string::npos) << text;
  EXPECT_EQ(text.back(), '\n');
}

struct PositionCase {
  const char* name;
  std::string doc;
  int line;
  int character;
  std::string excerpt;
};

class SyntaxPosition : public ::testing::TestWithParam<PositionCase> {};

TEST_P(SyntaxPosition, ReportsLineCharacterAndExcerpt) {
  const auto& c = GetParam();
  auto r = ValidateJsonSyntax(c.doc);
  ASSERT_FALSE(r);
  std::string want = "at line " + std::to_string(c.line) + ", character " + std::to_string(c.character) + ": ";
  EXPECT_NE(r.error().What().find(want), std::string::npos) << r.error().What();
  EXPECT_NE(r.error().What().find("Relevant JSON Content: \n\n" + c.excerpt + "\n"), std::string::npos)
      << r.error().What();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SyntaxPosition,
    ::testing::Values(
        PositionCase{"middle_of_three", "{\n\"a\": x,\n\"b\": 1}", 2, 5, "1\t{\n2\t\"a\": x,\n3\t\"b\": 1}"},
        PositionCase{"last_of_three", "{\n\"a\": 1,\n\"b\": x}", 3, 5, "2\t\"a\": 1,\n3\t\"b\": x}"},
        PositionCase{"first_of_several", "{x\n\"a\": 1,\n}", 1, 1, "1\t{x\n2\t\"a\": 1,"},
        // Ends too early right after a line feed: the line before it, at its length.
        PositionCase{"truncated_after_newline", "{\n\"a\": 1,\n", 2, 7, "1\t{\n2\t\"a\": 1,"},
        PositionCase{"crlf_counts_carriage_return", "{\r\n\"a\": x\r\n}", 2, 5, "1\t{\r\n2\t\"a\": x\r\n3\t}"},
        PositionCase{"multibyte_characters_count_once", "[\"\xc3\xa9\xc3\xa9\", x]", 1, 7, "1\t[\"\xc3\xa9\xc3\xa9\", x]"},
        PositionCase{"empty_document", "", 1, 0, "1\t"}),
    [](const auto& info) { return info.param.name; });

TEST(FindLineChar, OffsetsOutsideTheDocumentFail) {
  auto r = detail::FindLineChar("abc", 4);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().What(), "couldn't find offset 4 within the input");
  EXPECT_FALSE(detail::FindLineChar("abc", -1));
  auto end = detail::FindLineChar("abc", 3);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->Line, 1);
  EXPECT_EQ(end->Char, 2);
}

TEST(ValidateJsonSyntax, TrailingValueIsASyntaxError) {
  auto r = ValidateJsonSyntax("{} {}");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().What().find("at line 1, character 3"), std::string::npos) << r.error().What();
}

TEST(ValidateJsonSyntax, NumberOverflowIsInvalidNotSyntax) {
  auto r = ValidateJsonSyntax("[1e999]");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().What().rfind("cannot parse json because it is invalid: ", 0), 0u) << r.error().What();
}

TEST(ValidateJsonSyntax, DeepNestingDoesNotCrash) {
  std::string deep(200000, '[');
  EXPECT_FALSE(ValidateJsonSyntax(deep));
  deep += std::string(200000, ']');
  EXPECT_TRUE(ValidateJsonSyntax(deep));
}

// What an excerpt shows reaches the console and the logs: no secret value,
// no terminal escape, no megabytes of one minified line.
TEST(ValidateJsonSyntax, ExcerptIsSafeToPrint) {
  struct Case {
    const char* name;
    std::string doc;
    std::string wantIn;
    std::string notIn;
  };
  std::string huge = "[" + std::string(1 << 20, ' ') + "1,]";
  const Case cases[] = {
      {"password value", "{\"devices\": [\n  {\"sshPassword\": \"hunter2\", \"ip\": \"10.0.0.1\",}\n]}",
       "{\"sshPassword\": \"********\", \"ip\": \"10.0.0.1\",}", "hunter2"},
      {"pin and token, any case", "{\"SlotUserPin\": \"1234\",\n\"apiTOKEN\": \"abc\" x}",
       "\"SlotUserPin\": \"********\"", "1234"},
      {"value cut at the line end", "{\"secretKey\": \"s3cr3t\n}", "\"secretKey\": \"********", "s3cr3t"},
      {"terminal escapes", "{\"a\": \"\x1b[2J\" x}", "\\u001b[2J", "\x1b"},
      {"one huge line", huge, "...", std::string(300, ' ')},
  };
  for (const auto& c : cases) {
    auto r = ValidateJsonSyntax(c.doc);
    ASSERT_FALSE(r) << c.name;
    const std::string& text = r.error().What();
    EXPECT_NE(text.find(c.wantIn), std::string::npos) << c.name << "\n" << text;
    EXPECT_EQ(text.find(c.notIn), std::string::npos) << c.name << "\n" << text;
    EXPECT_LT(text.size(), 2000u) << c.name;
  }
}

}  // namespace
}  // namespace vytrig::jsonValidation
