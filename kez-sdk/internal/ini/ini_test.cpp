#include "kez-sdk/internal/ini/ini.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/testing/temp_dir.h"

namespace internal::ini {
namespace {

std::string Code(const Error& e) { return kez::kezerr::CodeOf(e); }
std::string Message(const Error& e) { return kez::kezerr::As<kez::kezerr::Error>(e)->Message(); }
std::string Text(const Error& e) { return e->What(); }
kez::kezerr::Err Cause(const Error& e) { return kez::kezerr::As<kez::kezerr::Error>(e)->OrigErr(); }

Sections MustParse(const std::string& text) {
  auto s = Parse(text);
  EXPECT_TRUE(s.has_value()) << (s ? "" : Text(s.error()));
  return s ? *s : Sections{};
}

struct EntryCase {
  const char* name;
  std::string text;
  std::string section;
  std::string key;
  ValueType type;
  std::string str;
};

class IniEntry : public ::testing::TestWithParam<EntryCase> {};

TEST_P(IniEntry, ReadsValue) {
  const auto& c = GetParam();
  Sections s = MustParse(c.text);
  auto sec = s.GetSection(c.section);
  ASSERT_TRUE(sec.has_value()) << c.name;
  auto [type, found] = sec->ValueTypeOf(c.key);
  ASSERT_TRUE(found) << c.name;
  EXPECT_EQ(type, c.type) << c.name;
  EXPECT_EQ(sec->String(c.key), c.str) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, IniEntry,
    ::testing::Values(
        EntryCase{"crlf", "[default]\r\nregion = rg-east-1\r\noutput=json\r\n", "default", "output", ValueType::String, "json"},
        EntryCase{"key with inner blank", "[a]\nmy key = v\n", "a", "my key", ValueType::String, "v"},
        EntryCase{"op inside value", "[a]\nk = v = w\n", "a", "k", ValueType::String, "v = w"},
        EntryCase{"colon inside value", "[a]\nk = a:b\n", "a", "k", ValueType::String, "a:b"},
        EntryCase{"colon as operator", "[a]\nk: v\n", "a", "k", ValueType::String, "v"},
        EntryCase{"comment after blank", "[a]\nk = a # c\n", "a", "k", ValueType::String, "a"},
        EntryCase{"hash inside word", "[a]\nk = a#b\n", "a", "k", ValueType::String, "a#b"},
        EntryCase{"tab keeps comment text", "[a]\nk = a\t# c\n", "a", "k", ValueType::String, "a\t# c"},
        EntryCase{"tab before line end stays", "[a]\nk = a\t\n", "a", "k", ValueType::String, "a\t"},
        EntryCase{"comma inside word", "[a]\nk = a, b\n", "a", "k", ValueType::String, "a, b"},
        EntryCase{"quoted then tail ignored", "[a]\nk = \"a b\" tail\n", "a", "k", ValueType::QuotedString, "a b"},
        EntryCase{"escaped quote", "[a]\nk = \"a\\\"b\"\n", "a", "k", ValueType::QuotedString, "a\"b"},
        EntryCase{"escaped backslash escapes next", "[a]\nk = \"\\\\n\"\n", "a", "k", ValueType::QuotedString, "\n"},
        EntryCase{"four backslashes give one", "[a]\nk = \"x\\\\\\\\y\"\n", "a", "k", ValueType::QuotedString, "x\\y"},
        EntryCase{"quoted spans lines", "[a]\nk = \"x\ny\"\n", "a", "k", ValueType::QuotedString, "x\ny"},
        EntryCase{"bool", "[a]\nk = true\n", "a", "k", ValueType::Bool, "true"},
        EntryCase{"bool upper", "[a]\nk = TRUE\n", "a", "k", ValueType::Bool, "TRUE"},
        EntryCase{"bool trailing blank is text", "[a]\nk = true \n", "a", "k", ValueType::String, "true"},
        EntryCase{"bool prefix then word", "[a]\nk = truex\n", "a", "k", ValueType::String, "truex"},
        EntryCase{"number with comment is text", "[a]\nk = 3600 # s\n", "a", "k", ValueType::String, "3600"},
        EntryCase{"hex", "[a]\nk = 0x1F\n", "a", "k", ValueType::Integer, "0x1F"},
        EntryCase{"exponent", "[a]\nk = 1e5\n", "a", "k", ValueType::Decimal, "1e5"},
        EntryCase{"negative exponent", "[a]\nk = 1e-5\n", "a", "k", ValueType::Decimal, "1e-5"},
        EntryCase{"not numbers", "[a]\nk = 2023-01-01\n", "a", "k", ValueType::String, "2023-01-01"},
        EntryCase{"point at end is text", "[a]\nk = 1.\n", "a", "k", ValueType::String, "1."},
        EntryCase{"hex with e is text", "[a]\nk = 0x1e\n", "a", "k", ValueType::String, "0x1e"},
        EntryCase{"upper X is text", "[a]\nk = 0XFF\n", "a", "k", ValueType::String, "0XFF"},
        EntryCase{"int out of range", "[a]\nk = 99999999999999999999\n", "a", "k", ValueType::String, "99999999999999999999"},
        EntryCase{"float out of range", "[a]\nk = 1e500\n", "a", "k", ValueType::String, "1e500"},
        EntryCase{"brackets in value", "[a]\nk = [a]\n", "a", "k", ValueType::String, "[a]"},
        EntryCase{"lone bracket value", "[a]\nk = [", "a", "k", ValueType::None, "["},
        EntryCase{"key before header", "top = 1\n[a]\n", "", "top", ValueType::Integer, "1"},
        EntryCase{"header inner spaces kept", "[ profile  foo ]\nk=v\n", "profile  foo", "k", ValueType::String, "v"},
        EntryCase{"line end inside header", "[a\nb]\nk=v\n", "ab", "k", ValueType::String, "v"},
        EntryCase{"statement after header", "[a] x = 1\n", "a", "x", ValueType::Integer, "1"},
        EntryCase{"last key wins", "[a]\nk = 1\nk = two\n", "a", "k", ValueType::String, "two"},
        EntryCase{"nested block skipped", "[a]\nnested =\n  x = 1\n  y = 2\nz = 3\n", "a", "z", ValueType::Integer, "3"},
        EntryCase{"blank line ends nested block", "[a]\nnested =\n  x = 1\n\n  y = 2\n", "a", "y", ValueType::Integer, "2"},
        EntryCase{"bare word ignored", "[a]\nbare\nk = v\n", "a", "k", ValueType::String, "v"}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& ch : n) if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(IniValues, TypedReadings) {
  Sections s = MustParse("[a]\nh = 0x1F\nb = 0b101\no = 0o17\nx = 1x5\nd = 007\nf = 1e5\nt = true\ns = 3600 # c\n");
  auto a = *s.GetSection("a");
  EXPECT_EQ(a.Int("h"), 31);
  EXPECT_EQ(a.Int("b"), 5);
  EXPECT_EQ(a.Int("o"), 15);
  EXPECT_EQ(a.Int("x"), 5);
  EXPECT_EQ(a.Int("d"), 7);
  EXPECT_DOUBLE_EQ(a.Float64("f"), 100000);
  EXPECT_TRUE(a.Bool("t"));
  EXPECT_EQ(a.Int("s"), 0);   // a STRING entry reads as 0
  EXPECT_FALSE(a.Bool("s"));
  EXPECT_EQ(a.Int("missing"), 0);
  EXPECT_EQ(a.String("missing"), "");
  EXPECT_EQ(a.ValueTypeOf("missing"), std::make_pair(ValueType::None, false));
}

TEST(IniValues, DebugForms) {
  auto a = *MustParse("[a]\ni = 12\nf = 1.5\ns = x\nq = \"y\"\nb = false\nn = [").GetSection("a");
  EXPECT_EQ(a.Values().at("i").String(), "integer: 12");
  EXPECT_EQ(a.Values().at("f").String(), "decimal: 1.500000");
  EXPECT_EQ(a.Values().at("s").String(), "string: x");
  EXPECT_EQ(a.Values().at("q").String(), "quoted string: \"y\"");
  EXPECT_EQ(a.Values().at("b").String(), "bool: false");
  EXPECT_EQ(a.Values().at("n").String(), "union not set");
}

TEST(IniSections, HeadersKeysAndOrder) {
  Sections s = MustParse("top = 1\n[b]\nk = 1\n[a]\nold = 1\n[a]\nnew = 2\n[profile foo]\n");
  EXPECT_EQ(s.List(), (std::vector<std::string>{"", "a", "b", "profile foo"}));
  auto a = *s.GetSection("a");
  EXPECT_FALSE(a.Has("old"));  // a repeated header starts the section afresh
  EXPECT_TRUE(a.Has("new"));
  EXPECT_FALSE(s.GetSection("A").has_value());
}

TEST(IniSections, SkippedStatementsLoseTheirKey) {
  auto a = *MustParse("[a]\nk = a ,b\n  indented = 1\nz = 2\nempty =\n").GetSection("a");
  EXPECT_FALSE(a.Has("k"));
  EXPECT_FALSE(a.Has("indented"));
  EXPECT_FALSE(a.Has("empty"));
  EXPECT_TRUE(a.Has("z"));
}

TEST(IniSections, EmptyInputHasNoSections) {
  EXPECT_TRUE(MustParse("").List().empty());
  EXPECT_TRUE(MustParse("# only a comment\n\n").List().empty());
}

struct ErrorCase {
  const char* name;
  std::string text;
  std::string message;  // expected prefix of the message
};

TEST(IniErrors, SyntaxErrors) {
  const ErrorCase cases[] = {
      {"line starts with op", "= v\n", "invalid state with ASTKind"},
      {"comma starts value", "[a]\nk = ,x\n", "invalid state with ASTKind"},
      {"empty value then comment", "[a]\nk = # c\n", "invalid state with ASTKind"},
      {"comment in header", "[a # c]\n", "invalid state with ASTKind"},
      {"header not closed", "[a", "invalid state with ASTKind"},
      {"close where statement starts", "]\n", "expected '['"},
      {"open inside header", "[a[b]\n", "expected ']'"},
      {"open bracket left", "[", "unsupported statement: stmt"},
      {"empty header", "[]\n", "unsupported child statement: "},
      {"bare word at end", "[a]\nbare", "unsupported expression "},
      {"bare word then comment", "[a]\nbare # c\n", "unsupported expression "},
      {"byte-order mark", "\xEF\xBB\xBF[default]\n", "unsupported expression "},
  };
  for (const auto& c : cases) {
    auto s = Parse(c.text);
    ASSERT_FALSE(s.has_value()) << c.name;
    EXPECT_EQ(Code(s.error()), kErrCodeParse) << c.name;
    EXPECT_EQ(Message(s.error()).rfind(c.message, 0), 0u) << c.name << ": " << Message(s.error());
    EXPECT_EQ(Text(s.error()), "INIParseError: " + Message(s.error())) << c.name;
  }
}

TEST(IniErrors, MalformedValueNamesFileAndLine) {
  const ErrorCase cases[] = {
      {"negative number", "[a]\nx = 1\nk = -12\n", "malformed value at f.ini, line 3: malformed number \"-12\""},
      {"leading point", "[a]\nk = .5\n", "malformed value at f.ini, line 2: malformed number \".5\""},
      {"marker not second", "[a]\n\n\nk = 10x5\n", "malformed value at f.ini, line 4: malformed number \"10x5\""},
      {"unclosed quote", "[a]\nk = \"abc\n[b]\n", "malformed value at f.ini, line 2: unclosed quoted string"},
      {"after multi-line quote", "[a]\nq = \"x\ny\"\nk = -1\n", "malformed value at f.ini, line 4: malformed number \"-1\""},
  };
  for (const auto& c : cases) {
    auto s = Parse(c.text, "f.ini");
    ASSERT_FALSE(s.has_value()) << c.name;
    EXPECT_EQ(Code(s.error()), kErrCodeParse) << c.name;
    EXPECT_EQ(Message(s.error()), c.message) << c.name;
  }
}

TEST(IniFiles, OpenFile) {
  base::testing::TempDir dir;
  std::string good = dir.Write("config", "[default]\nregion = rg-1\n");
  auto s = OpenFile(good);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->GetSection("default")->String("region"), "rg-1");

  auto missing = OpenFile(dir / "nope");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(Code(missing.error()), kErrCodeFailedRead);
  EXPECT_EQ(Message(missing.error()), "unable to open file");
  ASSERT_NE(Cause(missing.error()), nullptr);

  auto folder = OpenFile(dir.Path());
  ASSERT_FALSE(folder.has_value());
  EXPECT_EQ(Code(folder.error()), kErrCodeFailedRead);

  std::string bad = dir.Write("bad", "[default]\nk = \"open\n");
  auto b = OpenFile(bad);
  ASSERT_FALSE(b.has_value());
  EXPECT_EQ(Message(b.error()), "malformed value at " + bad + ", line 2: unclosed quoted string");
}

TEST(IniErrors, InvalidStateNamesTokenType) {
  auto s = Parse("[a]\nk = ,x\n");
  ASSERT_FALSE(s.has_value());
  const std::string msg = Message(s.error());
  EXPECT_EQ(msg.substr(msg.size() - std::string(" and TokenType comma").size()), " and TokenType comma");
}

TEST(IniValues, Append) {
  Token word{TokenType::Literal, ValueType::String, 0, U"[xy]"};
  Token ws{TokenType::Ws, ValueType::None, 0, U" "};
  Value v = Value::New(ValueType::Integer, 10, U"12");
  v.Append(ws);
  v.Append(word);  // a literal loses its first and last code points
  EXPECT_EQ(v.Type(), ValueType::String);
  EXPECT_EQ(v.StringValue(), "12 xy");
  Value q = Value::New(ValueType::QuotedString, 0, U"\"a\"");
  q.Append(word);
  EXPECT_EQ(q.Type(), ValueType::QuotedString);
}

TEST(IniFiles, InvalidUtf8BecomesReplacement) {
  auto a = *MustParse("[a]\nk = x\xFFy\n").GetSection("a");
  EXPECT_EQ(a.String("k"), "x\xEF\xBF\xBDy");
}

}  // namespace
}  // namespace internal::ini
