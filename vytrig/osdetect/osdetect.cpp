#include "vytrig/osdetect/osdetect.h"

#include <algorithm>
#include <map>

namespace vytrig::osdetect {

std::string Detector::GetShortOS() const {
  static const std::map<std::string, std::string> shortNames{{"linux", "linux"}, {"darwin", "mac"}, {"windows", "win"}};
  return shortNames.at(GetOS());
}

bool Detector::ValidDutOS(const std::string& os) const {
  std::string lower = os;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower == "windows" || lower == "linux";
}

}  // namespace vytrig::osdetect
