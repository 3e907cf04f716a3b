// A JMESPath evaluator for the expressions the SDK's waiters and paginators
// use: identifiers, sub-expressions, indexes (also negative), slices-free
// list and object projections ([], [*], *), filters ([?...]), flattening,
// ||, &&, !, comparisons, pipes, literals (`json`, 'raw') and the functions
// length, contains, to_string, to_number, type, keys, values, not_null.
// Parsed expressions are immutable and may be evaluated from any thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/result/result.h"
#include "kez-sdk/internal/jmespath/value.h"

namespace kez::internal::jmespath {

struct Node;

class Expression {
 public:
  // Parses the text; a syntax error names the position.
  static base::Result<Expression> Compile(std::string_view text);
  base::Result<Value> Search(const Value& data) const;

 private:
  std::shared_ptr<const Node> root_;
};

// Compiles and evaluates in one step.
base::Result<Value> Search(std::string_view expression, const Value& data);

}  // namespace kez::internal::jmespath
