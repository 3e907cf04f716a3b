// Tokens and syntax tree shared by the parser and the evaluator; not part of
// the package's surface.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/boolexpr/value.h"
#include "base/result/result.h"

namespace base::boolexpr::detail {

enum class TokKind { Number, Text, Name, Op, End };

struct Token {
  TokKind kind;
  std::string text;  // operator spelling, name, or decoded text literal
  double number = 0;
  size_t offset = 0;
};

// Splits expression text into tokens, or fails on an unknown character or an
// unterminated text.
Result<std::vector<Token>> Tokenize(std::string_view text);

struct Node {
  enum class Kind { Literal, Name, List, Unary, Binary, Ternary } kind;
  std::string op;  // for Unary, Binary and Ternary ("?" or "??")
  Value literal;
  std::string name;
  std::vector<std::unique_ptr<Node>> children;
};

}  // namespace base::boolexpr::detail
