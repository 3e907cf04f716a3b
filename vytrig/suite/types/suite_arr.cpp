#include "vytrig/suite/types/suite_arr.h"

#include <algorithm>
#include <utility>

namespace vytrig::suite::types {

void SuiteArr::Swap(size_t i, size_t j) { std::swap(Items[i], Items[j]); }

void Sort(SuiteArr& suites) {
  std::sort(suites.Items.begin(), suites.Items.end(),
            [](const Suite& a, const Suite& b) { return a.Version < b.Version; });
}

}  // namespace vytrig::suite::types
