// A look at a request body before it is decoded: one pass over the JSON
// text that builds nothing, refuses nesting deeper than the bound and picks
// out the top-level "secret", so that a body with the wrong secret costs no
// more than reading it. Stateless; safe from any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vytrig::common::httprest {

// Deeper bodies are refused before any tree is built.
inline constexpr std::size_t kMaxBodyDepth = 256;

struct BodyScan {
  bool WellFormed = false;  // the text is JSON (its own errors come from the full parse)
  bool TooDeep = false;     // nested deeper than kMaxBodyDepth
  // An object, null or nothing at the top, with no "secret" but a text:
  // what decodes into a request whose secret is this text (or empty).
  bool SecretDecidable = false;
  std::optional<std::string> Secret;  // the top-level "secret" text, when there is one
};

BodyScan ScanBody(std::string_view body);

}  // namespace vytrig::common::httprest
