// What the callback operations need of a run context: JSON-path reads with
// placeholders resolved and dotted-path writes. The runner's context (and
// its per-run views) implement it; implementations serialise concurrent
// calls themselves, so any thread may call.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/result/result.h"

namespace vytrig::vytserver::runtypes {

struct GetValueResult {
  std::optional<nlohmann::json> Value;  // absent when the evaluation failed
  std::vector<std::string> EncounteredJsonPaths;
  std::vector<std::string> UnresolvedJsonPaths;
};

// A read can fail and still answer a value (some paths stayed unresolved),
// so result and error come together.
struct GetValueOutcome {
  GetValueResult Result;
  std::optional<base::Error> Error;
};

class RunContext {
 public:
  virtual ~RunContext() = default;
  // Evaluates the path over the document with `extraDefs` replacing
  // top-level members of the same name for this call only.
  virtual GetValueOutcome GetValue(const std::string& jsonPath,
                                   const std::map<std::string, nlohmann::json>& extraDefs) const = 0;
  // Stores the value at a dotted path, creating the objects on the way.
  virtual base::Status PutValue(const std::string& path, const nlohmann::json& value) = 0;
};

}  // namespace vytrig::vytserver::runtypes
