#include "base/boolexpr/substitute.h"

#include <fmt/format.h>

#include "base/boolexpr/ast.h"

namespace base::boolexpr {
namespace {

std::string Escape(std::string_view text, char quote) {
  std::string out;
  out.reserve(text.size() + 2);
  for (char c : text) {
    if (c == '\\' || c == quote) out += '\\';
    out += c;
  }
  return out;
}

std::string PlainText(const Value& v) {
  if (v.IsText()) return v.AsText();
  if (v.IsBool()) return v.AsBool() ? "true" : "false";
  return NumberText(v.AsNumber());
}

// True when the text lexes as exactly one number or boolean literal.
bool IsScalarLiteral(const std::string& text) {
  if (text == "true" || text == "false") return true;
  auto toks = detail::Tokenize(text);
  return toks && toks->size() == 2 && (*toks)[0].kind == detail::TokKind::Number;
}

}  // namespace

std::string QuoteText(std::string_view text) { return "'" + Escape(text, '\'') + "'"; }

Result<std::string> Substitute(std::string_view expression, const RE2& placeholder, const Resolver& resolve,
                               const SubstituteOptions& options) {
  std::string out;
  char quote = 0;         // the open quote, or 0 outside texts
  bool escaped = false;   // the previous character inside a text was a lone backslash
  size_t pos = 0;
  re2::StringPiece whole(expression.data(), expression.size());
  re2::StringPiece groups[2];
  while (pos <= expression.size()) {
    bool found = placeholder.NumberOfCapturingGroups() >= 1 &&
                 placeholder.Match(whole, pos, whole.size(), RE2::UNANCHORED, groups, 2);
    size_t stop = found ? static_cast<size_t>(groups[0].data() - whole.data()) : expression.size();
    for (size_t i = pos; i < stop; ++i) {
      char c = expression[i];
      out += c;
      if (quote) {
        if (escaped) escaped = false;
        else if (c == '\\') escaped = true;
        else if (c == quote) quote = 0;
      } else if (c == '\'' || c == '"') {
        quote = c;
      }
    }
    if (!found) break;
    if (groups[0].empty()) return Fail("the placeholder pattern matched empty text");
    if (escaped) {
      return Fail(fmt::format("a placeholder cannot follow a backslash inside a quoted text, at offset {}", stop));
    }
    std::string_view path(groups[1].data(), groups[1].size());
    auto value = resolve(path);
    if (!value) return Fail(value.error());
    if (value->IsNull() || value->IsList())
      return Fail(fmt::format("a {} value cannot be put into an expression", TypeName(*value)));
    if (quote) {
      out += Escape(PlainText(*value), quote);
    } else if (value->IsText() && !(options.BareScalarText && IsScalarLiteral(value->AsText()))) {
      out += "(" + QuoteText(value->AsText()) + ")";
    } else {
      out += "(" + PlainText(*value) + ")";
    }
    pos = stop + groups[0].size();
  }
  return out;
}

}  // namespace base::boolexpr
