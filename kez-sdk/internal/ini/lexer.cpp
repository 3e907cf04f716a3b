#include "kez-sdk/internal/ini/lexer.h"

#include "kez-sdk/internal/ini/text.h"

namespace internal::ini {
namespace {

using Runes = std::u32string;

bool IsLineEnd(const Runes& r, size_t i) {
  return r[i] == U'\n' || (r[i] == U'\r' && i + 1 < r.size() && r[i + 1] == U'\n');
}
size_t LineEndLen(const Runes& r, size_t i) { return r[i] == U'\n' ? 1 : 2; }

enum class NumFormat { None, Base2, Base8, Base16, Point, Exponent };

bool IsDigitOf(NumFormat f, char32_t c) {
  switch (f) {
    case NumFormat::Base2: return c == U'0' || c == U'1';
    case NumFormat::Base8: return c >= U'0' && c <= U'7';
    case NumFormat::Base16:
      return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F');
    default: return c >= U'0' && c <= U'9';
  }
}

// Whether the text from `start` reads as a number. '-12' and '.5' pass here
// and are refused by the reader.
bool IsNumber(const Runes& r, size_t start) {
  NumFormat format = NumFormat::None;
  bool negative = false, needDigit = false;
  size_t pos = 0;  // restarts after the exponent letter
  auto setFormat = [&](NumFormat f) {
    if (format != NumFormat::None) return false;
    format = f;
    needDigit = true;
    return true;
  };
  for (size_t i = start; i < r.size(); ++i, ++pos) {
    char32_t c = r[i];
    if (c == U'-') {
      if (pos != 0 || negative) return false;
      negative = true;
      needDigit = true;
      continue;
    }
    if (c == U'e' || c == U'E') {
      if (!setFormat(NumFormat::Exponent)) return false;
      pos = static_cast<size_t>(-1);  // the next code point is position 0
      continue;
    }
    if (c == U'b' && format == NumFormat::Base16) {
      needDigit = false;
      continue;
    }
    if (c == U'b' || c == U'o' || c == U'x') {
      if (i == start) return false;
      if (!setFormat(c == U'b' ? NumFormat::Base2 : c == U'o' ? NumFormat::Base8 : NumFormat::Base16)) return false;
      continue;
    }
    if (c == U'.') {
      if (!setFormat(NumFormat::Point)) return false;
      continue;
    }
    if (i != start && (IsLineEnd(r, i) || IsLineSpace(c))) return !needDigit;
    if (!IsDigitOf(format, c)) return false;
    needDigit = false;
  }
  return !needDigit;
}

// Length of the number token at `start`, or 0 when the reader refuses it.
size_t ReadNumber(const Runes& r, size_t start, int& base) {
  if (r[start] < U'0' || r[start] > U'9') return 0;
  base = 10;
  size_t i = start;
  for (; i < r.size(); ++i) {
    char32_t c = r[i];
    if (IsLineEnd(r, i) || IsLineSpace(c)) break;
    bool marker = c == U'x' || c == U'o' || (c == U'b' && base != 16);
    if (!marker) continue;
    if (i != start + 1) return 0;
    base = c == U'x' ? 16 : c == U'o' ? 8 : 2;
  }
  return i - start;
}

char32_t Lower(char32_t c) { return c >= U'A' && c <= U'Z' ? c + 32 : c; }

bool HasPrefixFolded(const Runes& r, size_t start, std::u32string_view word) {
  if (r.size() - start < word.size()) return false;
  for (size_t k = 0; k < word.size(); ++k)
    if (Lower(r[start + k]) != word[k]) return false;
  return true;
}

std::expected<Token, std::string> ReadLiteral(const Runes& r, size_t start) {
  Token tok;
  tok.t = TokenType::Literal;
  if (r[start] == U'"') {
    for (size_t i = start + 1; i < r.size(); ++i) {
      if (r[i] == U'"' && r[i - 1] != U'\\') {
        tok.valueType = ValueType::QuotedString;
        tok.raw = r.substr(start, i - start + 1);
        return tok;
      }
    }
    return std::unexpected("unclosed quoted string");
  }
  if (IsNumber(r, start)) {
    int base = 0;
    size_t n = ReadNumber(r, start, base);
    if (n == 0) {
      size_t e = start;
      while (e < r.size() && !IsLineEnd(r, e) && !IsLineSpace(r[e])) ++e;
      return std::unexpected("malformed number \"" + EncodeUtf8(r.substr(start, e - start)) + "\"");
    }
    tok.raw = r.substr(start, n);
    tok.valueType = tok.raw.find_first_of(U".eE") != Runes::npos ? ValueType::Decimal : ValueType::Integer;
    tok.base = tok.valueType == ValueType::Integer ? base : 0;
    return tok;
  }
  for (std::u32string_view word : {std::u32string_view(U"true"), std::u32string_view(U"false")}) {
    if (HasPrefixFolded(r, start, word)) {
      tok.valueType = ValueType::Bool;
      tok.raw = r.substr(start, word.size());
      return tok;
    }
  }
  size_t i = start;
  for (; i < r.size(); ++i) {
    char32_t c = r[i];
    if (IsLineEnd(r, i) || c == U'=' || c == U':' || c == U'[' || c == U']' || c == U' ') break;
  }
  tok.valueType = ValueType::String;
  tok.raw = r.substr(start, i - start);
  return tok;
}

}  // namespace

const char* TokenTypeName(TokenType t) {
  static const char* names[] = {"none", "literal", "sep", "comma", "op", "ws", "newline", "comment"};
  return names[static_cast<int>(t)];
}

const char* ValueTypeName(ValueType t) {
  static const char* names[] = {"NONE", "FLOAT", "INT", "STRING", "", "BOOL"};
  return names[static_cast<int>(t)];
}

std::expected<std::vector<Token>, LexError> Tokenize(const std::u32string& r) {
  std::vector<Token> tokens;
  int line = 1;
  size_t i = 0;
  auto simple = [&](TokenType t, size_t n) {
    Token tok;
    tok.t = t;
    tok.raw = r.substr(i, n);
    tokens.push_back(std::move(tok));
    i += n;
  };
  while (i < r.size()) {
    char32_t c = r[i];
    if (IsLineSpace(c)) {
      size_t e = i;
      while (e < r.size() && IsLineSpace(r[e])) ++e;
      simple(TokenType::Ws, e - i);
    } else if (c == U',') {
      simple(TokenType::Comma, 1);
    } else if (c == U'#' || c == U';') {
      size_t e = i;
      while (e < r.size() && !IsLineEnd(r, e)) ++e;
      simple(TokenType::Comment, e - i);
    } else if (IsLineEnd(r, i)) {
      simple(TokenType::Newline, LineEndLen(r, i));
      ++line;
    } else if (c == U'[' || c == U']') {
      simple(TokenType::Sep, 1);
    } else if (c == U'=' || c == U':') {
      simple(TokenType::Op, 1);
    } else {
      auto lit = ReadLiteral(r, i);
      if (!lit) return std::unexpected(LexError{line, lit.error()});
      i += lit->raw.size();
      for (char32_t ch : lit->raw)
        if (ch == U'\n') ++line;  // quoted strings may span lines
      tokens.push_back(std::move(*lit));
    }
  }
  return tokens;
}

}  // namespace internal::ini
