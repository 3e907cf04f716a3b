// The run context: the JSON document of a test run (or of a whole orchestrated
// suite run, shared through run views) with placeholder resolution and named
// extensions. Any thread may call any operation: reads share a reader lock,
// PutValue and RegisterExtension take the writer lock, and no operation calls
// back into a context while holding its lock.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result/result.h"

namespace vytrig::vytContext {

// Answers the paths under its prefix ("<prefix>.<rest>"); called with <rest>.
// Lookup may be called from several threads at once.
class ContextExtension {
 public:
  virtual ~ContextExtension() = default;
  virtual base::Result<nlohmann::json> Lookup(std::string_view path) = 0;
  virtual std::string Prefix() const = 0;
};

struct GetValueResult {
  std::optional<nlohmann::json> Value;  // absent when GetValue fails
  // Every path looked up while answering (the requested one and every
  // placeholder met on the way), each once, in no fixed order.
  std::vector<std::string> EncounteredJsonPaths;
  // Those of the encountered paths whose lookup did not complete.
  std::vector<std::string> UnresolvedJsonPaths;
};

// Top-level members that exist for one GetValue call only.
using Definitions = std::map<std::string, nlohmann::json, std::less<>>;

class Context {
 public:
  virtual ~Context() = default;

  // An independent deep copy with the same extensions.
  virtual std::shared_ptr<Context> Clone() const = 0;

  // The value at a JSONPath ("device.id", "$.device.id", ".device.id" and
  // "[0]" forms) with every placeholder in it resolved, "{{path}}" inside
  // texts and "!!path" as a whole text. extra hides members of the same name
  // for this call. The pair's second member is the error, in which case the
  // result has no Value but still lists the encountered and unresolved
  // paths. Errors read "couldn't get value of <path>: <cause>".
  virtual std::pair<GetValueResult, base::Status> GetValue(std::string_view path,
                                                           const Definitions& extra = {}) const = 0;

  // The raw value at a path, placeholders untouched; nothing when the path is
  // empty, missing or fails.
  virtual std::optional<nlohmann::json> PeekValue(std::string_view path) const = 0;

  // Stores value at a dotted setter path ("a.b", "list.-1", "fresh.2",
  // "o.:0", "a\.b"); numbers are kept as doubles and records in their JSON
  // form. A refused or failed put leaves the document as it was.
  virtual base::Status PutValue(std::string_view path, const nlohmann::json& value) = 0;

  // Fails with "extension by prefix <p> already registered" for a second
  // extension of one prefix; the first stays.
  virtual base::Status RegisterExtension(std::shared_ptr<ContextExtension> extension) = 0;

  // text with its "{{path}}" placeholders replaced by the text forms of their
  // values; a path that cannot be found becomes empty text.
  virtual base::Result<std::string> ResolvePlaceholders(std::string_view text) const = 0;
};

// A new, empty context.
std::shared_ptr<Context> NewContext();

// A view of a shared context for one test run: "device", "resource",
// "devicePool", "userData", "testData" and "config" live in the view, every
// other top-level member in the shared context. A view of a view is a fresh
// view of the same shared context; shared must come from this package (a
// null one gives a view of a new empty context).
std::shared_ptr<Context> NewRunView(std::shared_ptr<Context> shared);

// The text form of a context value: texts as they are, booleans as
// "true"/"false", numbers in their shortest non-exponent form; null, objects
// and arrays fail with "can't coerce <kind> to a string".
base::Result<std::string> ConvertToString(const nlohmann::json& value);

// Text elements of a list joined with sep; other elements contribute their
// text form, or their compact JSON where they have none; a non-list gives "".
std::string ConvertSliceToString(const nlohmann::json& list, std::string_view sep);

}  // namespace vytrig::vytContext
