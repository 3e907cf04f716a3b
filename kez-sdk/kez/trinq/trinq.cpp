#include "kez-sdk/kez/trinq/trinq.h"

#include <algorithm>

namespace kez::trinq {

namespace {
constexpr std::string_view kPrefix = "trinq:";
}  // namespace

std::string Trinq::String() const {
  return std::string(kPrefix) + Partition + ":" + Service + ":" + Region + ":" + AccountID + ":" + Resource;
}

std::pair<Trinq, kezerr::Err> Parse(std::string_view name) {
  if (!name.starts_with(kPrefix)) return {{}, kezerr::Plain("trinq: invalid prefix")};
  std::string sections[6];
  size_t start = 0;
  for (int i = 0; i < 5; ++i) {
    size_t colon = name.find(':', start);
    if (colon == std::string_view::npos) return {{}, kezerr::Plain("trinq: not enough sections")};
    sections[i] = std::string(name.substr(start, colon - start));
    start = colon + 1;
  }
  sections[5] = std::string(name.substr(start));
  return {Trinq{sections[1], sections[2], sections[3], sections[4], sections[5]}, nullptr};
}

bool IsTrinq(std::string_view name) { return name.starts_with(kPrefix) && std::count(name.begin(), name.end(), ':') >= 5; }

}  // namespace kez::trinq
