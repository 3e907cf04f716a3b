// A list of suites (copies) sortable for display: by version text, byte by
// byte, so "1.10.0" sorts before "1.9.0". Not safe for concurrent change.
#pragma once

#include <cstddef>
#include <vector>

#include "vytrig/suite/types/records.h"

namespace vytrig::suite::types {

struct SuiteArr {
  std::vector<Suite> Items;

  size_t Len() const { return Items.size(); }
  void Swap(size_t i, size_t j);
  bool Less(size_t i, size_t j) const { return Items[i].Version < Items[j].Version; }
};

// Ascending by Less; not stable.
void Sort(SuiteArr& suites);

}  // namespace vytrig::suite::types
