// The process-wide suite reporter: the reporter of the suite run in
// progress, through which the callback server adds results. Absent until the
// first suite starts; the suite command replaces it for every suite run.
// Safe from any thread.
#pragma once

#include <memory>

#include "vytrig/junitreporter/reporter.h"

namespace vytrig::suitereporter {

void Set(std::shared_ptr<junitreporter::Reporter> reporter);
// The current reporter, or nullptr before the first suite starts.
std::shared_ptr<junitreporter::Reporter> Get();

}  // namespace vytrig::suitereporter
