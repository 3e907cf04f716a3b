// The INI lexer: turns decoded file text into tokens (words, separators,
// operators, white space, line ends, comments). A literal that cannot be
// formed (an unclosed quote, a malformed number) is reported with its line.
// Stateless; safe from any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace internal::ini {

enum class TokenType : int { None = 0, Literal, Sep, Comma, Op, Ws, Newline, Comment };
enum class ValueType : int { None = 0, Decimal, Integer, String, QuotedString, Bool };

const char* TokenTypeName(TokenType t);
const char* ValueTypeName(ValueType t);

struct Token {
  TokenType t = TokenType::None;
  ValueType valueType = ValueType::None;
  int base = 0;  // 2, 8, 10 or 16 for integer literals
  std::u32string raw;
};

// Why a literal could not be formed, and on which line (1-based).
struct LexError {
  int line = 0;
  std::string reason;
};

std::expected<std::vector<Token>, LexError> Tokenize(const std::u32string& text);

}  // namespace internal::ini
