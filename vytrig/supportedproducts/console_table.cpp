#include "vytrig/supportedproducts/console_table.h"

#include <algorithm>

namespace vytrig::supportedproducts {
namespace {

// Characters of UTF-8 text: bytes that do not continue a sequence.
size_t Width(const std::string& s) {
  return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::string Rule(const std::vector<size_t>& widths) {
  std::string line = "+";
  for (size_t w : widths) line += std::string(w + 2, '=') + "+";
  return line + "\n";
}

std::string Line(const std::vector<std::string>& cells, const std::vector<size_t>& widths, bool centred) {
  std::string line = "|";
  for (size_t i = 0; i < widths.size(); ++i) {
    const std::string cell = i < cells.size() ? cells[i] : std::string();
    size_t gap = widths[i] - Width(cell);
    size_t left = centred ? gap / 2 : 0;
    line += " " + std::string(left, ' ') + cell + std::string(gap - left, ' ') + " |";
  }
  return line + "\n";
}

}  // namespace

std::string RenderTable(const std::vector<std::string>& headers, const std::vector<std::vector<std::string>>& rows) {
  std::vector<size_t> widths;
  for (const auto& h : headers) widths.push_back(Width(h));
  for (const auto& row : rows) {
    for (size_t i = 0; i < row.size() && i < widths.size(); ++i) widths[i] = std::max(widths[i], Width(row[i]));
  }
  std::string out = Rule(widths) + Line(headers, widths, true) + Rule(widths);
  for (const auto& row : rows) out += Line(row, widths, false);
  return out + Rule(widths);
}

}  // namespace vytrig::supportedproducts
