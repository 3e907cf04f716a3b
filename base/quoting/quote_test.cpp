#include "base/quoting/quote.h"

#include <gtest/gtest.h>

namespace base::quoting {
namespace {

TEST(QuoteTest, Escapes) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "\"plain\""},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {std::string("\x01\x7f", 2), R"("\x01\x7f")"},
      {"h\xc3\xa9llo", "\"h\xc3\xa9llo\""},        // printable UTF-8 stays
      {"\xc2\x85", R"("\u0085")"},                  // C1 control
      {"\xe2\x80\xa8", R"("\u2028")"},              // line separator
      {"\xf3\xa0\x80\x81", "\"\xf3\xa0\x80\x81\""}, // supplementary, printable here
      {"\xff" "a", R"("\xffa")"},                   // not UTF-8
      {"\xc3", R"("\xc3")"},                        // truncated sequence
      {"", "\"\""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(Quote(in), want) << want;
}

}  // namespace
}  // namespace base::quoting
