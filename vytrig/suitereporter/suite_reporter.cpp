#include "vytrig/suitereporter/suite_reporter.h"

#include <mutex>

namespace vytrig::suitereporter {
namespace {

std::mutex mu;
std::shared_ptr<junitreporter::Reporter> suiteLevelJunitReporter;

}  // namespace

void Set(std::shared_ptr<junitreporter::Reporter> reporter) {
  std::lock_guard g(mu);
  suiteLevelJunitReporter = std::move(reporter);
}

std::shared_ptr<junitreporter::Reporter> Get() {
  std::lock_guard g(mu);
  return suiteLevelJunitReporter;
}

}  // namespace vytrig::suitereporter
