// A console table with "|" between columns and at both edges and "=" rules
// above the header, below it and below the last row, "+" where rules and
// column lines meet. Column widths follow the widest cell (in characters);
// header cells are centred, data cells left-aligned. Pure function.
#pragma once

#include <string>
#include <vector>

namespace vytrig::supportedproducts {

std::string RenderTable(const std::vector<std::string>& headers, const std::vector<std::vector<std::string>>& rows);

}  // namespace vytrig::supportedproducts
