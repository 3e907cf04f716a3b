// Aligns the first tab of consecutive lines into one column made of tab
// characters (elastic tab stops: tab width 8, at least 4 columns of space
// after the widest cell). Stateless.
#pragma once

#include <string>

namespace vytrig::junitreporter::detail {

std::string AlignTabs(const std::string& text);

}  // namespace vytrig::junitreporter::detail
