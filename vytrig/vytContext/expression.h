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

// The expression text ready for base::boolexpr::Expression::Parse; `extra`
// hides members of the same name while placeholders are read, as GetValue's
// extra definitions do. The text is resolved as a stored text would be:
// every failing placeholder reads "couldn't resolve placeholders: <cause>"
// (a missing path, or "can't coerce <kind> to a string" for a null, object
// or array value), and a transcluded non-text is "expression isn't a string".
base::Result<std::string> ResolveExpression(const Context& ctx, std::string_view raw, const Definitions& extra = {});

}  // namespace vytrig::vytContext
