#include "vytrig/osdetect/osdetect.h"

#include <map>

#include "base/strings/strings.h"

namespace vytrig::osdetect {

std::string Detector::GetShortOS() const {
  static const std::map<std::string, std::string> shortNames{{"linux", "linux"}, {"darwin", "mac"}, {"windows", "win"}};
  return shortNames.at(GetOS());
}

bool Detector::ValidDutOS(const std::string& os) const {
  std::string lower = base::strings::AsciiLower(os);
  return lower == "windows" || lower == "linux";
}

}  // namespace vytrig::osdetect
