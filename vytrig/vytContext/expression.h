// Resolves a condition's placeholders against a run context so that the
// boolean-expression evaluator can parse it, without letting a value change
// the expression's structure: each "{{path}}" becomes one literal (escaped
// inside quotes), and "!!path" as the whole text reads a stored expression
// whose own placeholders are treated the same way. Thread-safety is that of
// the context.
#pragma once

#include <string>
#include <string_view>

#include "base/result/result.h"
#include "vytrig/vytContext/context.h"

namespace vytrig::vytContext {

// The expression text ready for base::boolexpr::Expression::Parse. Failures
// read "couldn't resolve placeholders: <cause>" for a placeholder that cannot
// be read, "expression isn't a string" for a transcluded non-text, and
// "can't coerce <kind> to a string" for a null, object or array value.
base::Result<std::string> ResolveExpression(const Context& ctx, std::string_view raw);

}  // namespace vytrig::vytContext
