#include "vytrig/suite/version.h"

#include <cctype>
#include <climits>
#include <string>
#include <vector>

namespace vytrig::suite {
namespace {

std::vector<std::string_view> Items(std::string_view v) {
  while (!v.empty() && v.front() == '.') v.remove_prefix(1);
  while (!v.empty() && v.back() == '.') v.remove_suffix(1);
  std::vector<std::string_view> out;
  size_t start = 0;
  while (true) {
    size_t dot = v.find('.', start);
    if (dot == std::string_view::npos) {
      out.push_back(v.substr(start));
      return out;
    }
    out.push_back(v.substr(start, dot - start));
    start = dot + 1;
  }
}

// The leading decimal integer after blanks, with an optional sign; 0 when the
// item does not start with one. Saturates instead of overflowing.
long long Leading(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  long long n = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    int d = s[i] - '0';
    if (n > (LLONG_MAX - d) / 10) {
      n = LLONG_MAX;
      break;
    }
    n = n * 10 + d;
  }
  return negative ? -n : n;
}

}  // namespace

bool CompareVersionString(std::string_view a, std::string_view b) {
  auto x = Items(a);
  auto y = Items(b);
  while (x.size() < y.size()) x.push_back("0");
  while (y.size() < x.size()) y.push_back("0");
  for (size_t i = 0; i < x.size(); ++i) {
    long long p = Leading(x[i]);
    long long q = Leading(y[i]);
    if (p != q) return p < q;
  }
  return true;
}

}  // namespace vytrig::suite
