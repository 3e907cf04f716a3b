#include <array>
#include <charconv>
#include <string_view>

#include <fmt/format.h>

#include "base/boolexpr/ast.h"
#include "base/result/result.h"

namespace base::boolexpr::detail {
namespace {

// Longest spellings first so "**" wins over "*" and "<=" over "<".
constexpr std::array<std::string_view, 29> kOperators = {
    "??", "**", "==", "!=", "<=", ">=", "=~", "!~", "&&", "||", "<<", ">>", "<", ">", "+",
    "-",  "*",  "/",  "%",  "&",  "|",  "^",  "~",  "!",  "?",  ":",  "(",  ")", ","};

bool IsNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

Result<std::vector<Token>> Tokenize(std::string_view s) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++i;
      continue;
    }
    Token t{TokKind::End, "", 0, i};
    if (IsDigit(c) || (c == '.' && i + 1 < s.size() && IsDigit(s[i + 1]))) {
      size_t start = i;
      while (i < s.size() && IsDigit(s[i])) ++i;
      if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && IsDigit(s[i])) ++i;
      }
      if (i < s.size() && (IsNameStart(s[i]) || s[i] == '.'))
        return Fail(fmt::format("invalid number at offset {}", start));
      auto r = std::from_chars(s.data() + start, s.data() + i, t.number);
      if (r.ec == std::errc::result_out_of_range) return Fail(fmt::format("number out of range at offset {}", start));
      if (r.ec != std::errc() || r.ptr != s.data() + i) return Fail(fmt::format("invalid number at offset {}", start));
      t.kind = TokKind::Number;
    } else if (c == '\'' || c == '"') {
      size_t start = i++;
      bool closed = false;
      while (i < s.size()) {
        char d = s[i++];
        if (d == c) {
          closed = true;
          break;
        }
        if (d == '\\') {
          if (i >= s.size()) break;
          char e = s[i++];
          t.text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        } else {
          t.text += d;
        }
      }
      if (!closed) return Fail(fmt::format("unterminated text starting at offset {}", start));
      t.kind = TokKind::Text;
    } else if (IsNameStart(c)) {
      size_t start = i;
      while (i < s.size() && (IsNameStart(s[i]) || IsDigit(s[i]))) ++i;
      t.text = std::string(s.substr(start, i - start));
      t.kind = (t.text == "in") ? TokKind::Op : TokKind::Name;
    } else {
      bool found = false;
      for (std::string_view op : kOperators) {
        if (s.substr(i, op.size()) == op) {
          t.kind = TokKind::Op;
          t.text = std::string(op);
          i += op.size();
          found = true;
          break;
        }
      }
      if (!found) return Fail(fmt::format("invalid character '{}' at offset {}", c, i));
    }
    out.push_back(std::move(t));
  }
  out.push_back(Token{TokKind::End, "", 0, s.size()});
  return out;
}

}  // namespace base::boolexpr::detail
