// Collects the validation results that the test cases of a validation run
// leave in "validationResult.json", one file per run, into one aggregate of
// error messages for the whole suite run, marks each run that reported a
// problem as failed, removes each file once taken in, and renders the
// aggregate as text. Every operation holds the notifier's lock throughout,
// the reading of the run's file included; safe from any thread.
#pragma once

#include <memory>
#include <string>

#include "base/result/result.h"
#include "vytrig/testrun/testrun.h"

namespace vytrig::validationnotifier {

inline constexpr const char* kValidationResultFile = "validationResult.json";

class ValidationNotifier {
 public:
  virtual ~ValidationNotifier() = default;
  // Takes in the findings of a run whose process has ended; a run that
  // reported a problem gets the result "Test Failed".
  virtual base::Status AddValidationResult(testrun::Testrun& run) = 0;
  // The aggregate: each top-level member as "<key>": <message or indented
  // object>, followed by two line feeds. Fails when nothing was ever added.
  virtual base::Result<std::string> GetAggregatedValidationResult() = 0;
};
using ValidationNotifierPtr = std::shared_ptr<ValidationNotifier>;

ValidationNotifierPtr NewValidationNotifier();

}  // namespace vytrig::validationnotifier
