#include "vytrig/junitreporter/tab_writer.h"

#include <algorithm>
#include <vector>

namespace vytrig::junitreporter::detail {
namespace {

constexpr size_t kTabWidth = 8;
constexpr size_t kPadding = 4;

// Width in characters: UTF-8 continuation bytes do not count.
size_t Width(const std::string& s) {
  return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

std::string AlignTabs(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  std::string out;
  for (size_t i = 0; i < lines.size();) {
    if (lines[i].find('\t') == std::string::npos) {
      out += lines[i];
      if (++i < lines.size()) out += '\n';
      continue;
    }
    size_t end = i;
    size_t widest = 0;
    while (end < lines.size() && lines[end].find('\t') != std::string::npos) {
      widest = std::max(widest, Width(lines[end].substr(0, lines[end].find('\t'))));
      ++end;
    }
    const size_t column = (widest + kPadding + kTabWidth - 1) / kTabWidth * kTabWidth;
    for (; i < end; ++i) {
      const std::string& line = lines[i];
      const size_t tab = line.find('\t');
      const std::string cell = line.substr(0, tab);
      out += cell;
      out.append((column - Width(cell) + kTabWidth - 1) / kTabWidth, '\t');
      out += line.substr(tab + 1);
      if (i + 1 < lines.size()) out += '\n';
    }
  }
  return out;
}

}  // namespace vytrig::junitreporter::detail
