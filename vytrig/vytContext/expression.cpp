#include "vytrig/vytContext/expression.h"

#include <fmt/format.h>
#include <re2/re2.h>

#include "base/boolexpr/substitute.h"

namespace vytrig::vytContext {
namespace {

const std::string kResolveContext = "couldn't resolve placeholders";
const std::string kResolvePrefix = kResolveContext + ": ";

// GetValue's error without its "couldn't get value of <path>: " head, under
// the resolution prefix, as the error reads when met inside a stored text.
base::Error ResolutionError(std::string_view path, const base::Error& e) {
  std::string head = fmt::format("couldn't get value of {}: ", path);
  std::string text = e.What();
  if (text.starts_with(head)) text.erase(0, head.size());
  if (!text.starts_with(kResolvePrefix)) text = kResolvePrefix + text;
  return base::Error(std::move(text), e);
}

}  // namespace

base::Result<std::string> ResolveExpression(const Context& ctx, std::string_view raw, const Definitions& extra) {
  static const RE2 transclude("^!!(.*?)$");
  static const RE2 interpolate("{{(.*?)}}");
  std::string expression(raw);
  std::string path;
  if (RE2::PartialMatch(expression, transclude, &path)) {
    std::optional<nlohmann::json> stored;
    if (auto def = extra.find(path); def != extra.end()) stored = def->second;
    if (!stored) stored = ctx.PeekValue(path);
    if (!stored) {
      auto [r, st] = ctx.GetValue(path, extra);
      if (!st) return base::Fail(ResolutionError(path, st.error()));
      stored = r.Value;
    }
    if (!stored->is_string()) return base::Fail("expression isn't a string");
    expression = stored->get<std::string>();
  }
  auto resolve = [&ctx, &extra](std::string_view p) -> base::Result<base::boolexpr::Value> {
    auto [r, st] = ctx.GetValue(p, extra);
    if (!st) return base::Fail(ResolutionError(p, st.error()));
    const nlohmann::json& v = *r.Value;
    if (v.is_boolean()) return base::boolexpr::Value(v.get<bool>());
    if (v.is_number()) return base::boolexpr::Value(v.get<double>());
    auto text = ConvertToString(v);
    if (!text) return base::Fail(base::Error::Wrap(kResolveContext, text.error()));
    return base::boolexpr::Value(*text);
  };
  return base::boolexpr::Substitute(expression, interpolate, resolve, {.BareScalarText = true});
}

}  // namespace vytrig::vytContext
