#include "base/timefmt/timefmt.h"

#include <cstdint>
#include <ctime>

namespace base::timefmt {

namespace {

std::string Format(const std::tm& tm, const char* format) {
  char buf[64];
  size_t n = std::strftime(buf, sizeof buf, format, &tm);
  return std::string(buf, n);
}

// The fraction of v / 10^prec as ".ddd" without trailing zeros (nothing
// when it is zero); v keeps the whole part.
std::string Fraction(uint64_t& v, int prec) {
  std::string digits;
  bool significant = false;
  for (int i = 0; i < prec; ++i) {
    char digit = static_cast<char>('0' + v % 10);
    significant = significant || digit != '0';
    if (significant) digits.insert(digits.begin(), digit);
    v /= 10;
  }
  return digits.empty() ? "" : "." + digits;
}

}  // namespace

std::string FormatLocal(std::chrono::system_clock::time_point t, const char* format) {
  std::time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  return Format(tm, format);
}

std::string FormatUTC(std::chrono::system_clock::time_point t, const char* format) {
  std::time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  return Format(tm, format);
}

std::string FormatDuration(std::chrono::nanoseconds d) {
  const int64_t n = d.count();
  if (n == 0) return "0s";
  // Unsigned, so that the most negative value has a magnitude too.
  uint64_t u = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  std::string out;
  if (u < 1000000000ULL) {
    int prec = 0;
    const char* unit = "ns";
    if (u >= 1000000ULL) {
      prec = 6;
      unit = "ms";
    } else if (u >= 1000ULL) {
      prec = 3;
      unit = "\u00b5s";
    }
    std::string frac = Fraction(u, prec);
    out = std::to_string(u) + frac + unit;
  } else {
    std::string frac = Fraction(u, 9);
    out = std::to_string(u % 60) + frac + "s";
    u /= 60;
    if (u > 0) {
      out = std::to_string(u % 60) + "m" + out;
      u /= 60;
      if (u > 0) out = std::to_string(u) + "h" + out;
    }
  }
  return n < 0 ? "-" + out : out;
}

}  // namespace base::timefmt
