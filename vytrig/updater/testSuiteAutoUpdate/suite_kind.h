// The kinds of test suite the auto-update knows, told by the suite id.
// Pure functions; safe from any thread.
#pragma once

#include <string>

namespace vytrig::testSuiteAutoUpdate {

enum class SuiteKind { None, Zlk, Qavn, Qavn2 };

// Qavn2 when the id contains "Qavn2", else Qavn when it contains "Qavn",
// else Zlk when it contains "Zlk".
inline SuiteKind SuiteKindOf(const std::string& suiteId) {
  if (suiteId.find("Qavn2") != std::string::npos) return SuiteKind::Qavn2;
  if (suiteId.find("Qavn") != std::string::npos) return SuiteKind::Qavn;
  if (suiteId.find("Zlk") != std::string::npos) return SuiteKind::Zlk;
  return SuiteKind::None;
}

}  // namespace vytrig::testSuiteAutoUpdate
