#include "kez-sdk/private/protocol/timestamp.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace kez::protocol {
namespace {

using namespace std::chrono;

constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kLongWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                         "Thursday", "Friday", "Saturday"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

[[noreturn]] void UnknownFormat(std::string_view name) {
  throw std::logic_error("unknown timestamp format name, " + std::string(name));
}

// Reads one layout left to right; the first mismatch is its error.
class Scanner {
 public:
  explicit Scanner(std::string_view s) : s_(s) {}

  bool Lit(std::string_view lit) {
    if (s_.substr(i_, lit.size()) != lit) return Mismatch("\"" + std::string(lit) + "\"");
    i_ += lit.size();
    return true;
  }
  // Exactly n digits.
  bool Num(int n, int& out, const char* what) {
    out = 0;
    for (int k = 0; k < n; ++k) {
      if (i_ >= s_.size() || s_[i_] < '0' || s_[i_] > '9') return Mismatch(what);
      out = out * 10 + (s_[i_++] - '0');
    }
    return true;
  }
  // One or two digits, optionally after one blank when padded is set.
  bool Day(bool padded, int& out) {
    if (padded && i_ < s_.size() && s_[i_] == ' ') {
      ++i_;
      return Num(1, out, "day");
    }
    if (!Num(1, out, "day")) return false;
    if (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') out = out * 10 + (s_[i_++] - '0');
    return true;
  }
  bool Name(const char* const* names, int count, int& out, const char* what) {
    for (int k = 0; k < count; ++k) {
      std::string_view n = names[k];
      if (s_.substr(i_, n.size()) == n) {
        out = k;
        i_ += n.size();
        return true;
      }
    }
    return Mismatch(what);
  }
  bool Clock(int& h, int& m, int& sec) {
    return Num(2, h, "hour") && Lit(":") && Num(2, m, "minute") && Lit(":") && Num(2, sec, "second");
  }
  // ('.' | ',') digits, digits after the ninth ignored.
  bool OptionalFraction(int64_t& nanos) {
    nanos = 0;
    if (i_ + 1 >= s_.size() || (s_[i_] != '.' && s_[i_] != ',') || s_[i_ + 1] < '0' || s_[i_ + 1] > '9') return true;
    ++i_;
    int digits = 0;
    while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') {
      if (digits < 9) nanos = nanos * 10 + (s_[i_] - '0'), ++digits;
      ++i_;
    }
    while (digits++ < 9) nanos *= 10;
    return true;
  }
  // Three to five upper-case letters.
  bool ZoneAbbreviation() {
    size_t n = 0;
    while (i_ + n < s_.size() && n < 5 && s_[i_ + n] >= 'A' && s_[i_ + n] <= 'Z') ++n;
    if (n < 3) return Mismatch("time zone abbreviation");
    i_ += n;
    return true;
  }
  bool Peek(char c) const { return i_ < s_.size() && s_[i_] == c; }
  bool End() {
    if (i_ != s_.size()) return Fail("extra text \"" + std::string(s_.substr(i_)) + "\"");
    return true;
  }
  bool Fail(std::string why) {
    if (error_.empty()) error_ = std::move(why);
    return false;
  }
  const std::string& Error() const { return error_; }

 private:
  bool Mismatch(std::string_view expected) {
    return Fail("cannot parse \"" + std::string(s_.substr(i_)) + "\" as " + std::string(expected));
  }
  std::string_view s_;
  size_t i_ = 0;
  std::string error_;
};

struct Fields {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  int64_t nanos = 0;
  int offset_minutes = 0;
};

std::optional<TimePoint> Compose(const Fields& f, Scanner& sc) {
  year_month_day ymd{year{f.year}, month{static_cast<unsigned>(f.month)}, day{static_cast<unsigned>(f.day)}};
  if (f.month < 1 || f.month > 12) return sc.Fail("month out of range"), std::nullopt;
  if (!ymd.ok()) return sc.Fail("day out of range"), std::nullopt;
  if (f.hour > 23) return sc.Fail("hour out of range"), std::nullopt;
  if (f.minute > 59) return sc.Fail("minute out of range"), std::nullopt;
  if (f.second > 59) return sc.Fail("second out of range"), std::nullopt;
  auto t = sys_days(ymd) + hours(f.hour) + minutes(f.minute) + seconds(f.second) + minutes(-f.offset_minutes);
  // The clock's nanoseconds span about 1678 to 2262: times past either end
  // (a far-off expiry, say) stand at that end instead of wrapping round.
  constexpr auto kLast = floor<seconds>(TimePoint::max());
  constexpr auto kFirst = ceil<seconds>(TimePoint::min());
  if (t >= kLast) return TimePoint::max();
  if (t <= kFirst) return TimePoint::min();
  return time_point_cast<system_clock::duration>(t) + duration_cast<system_clock::duration>(nanoseconds(f.nanos));
}

using Layout = std::function<bool(Scanner&, Fields&)>;

bool IsoDateTime(Scanner& sc, Fields& f) {
  return sc.Num(4, f.year, "year") && sc.Lit("-") && sc.Num(2, f.month, "month") && sc.Lit("-") &&
         sc.Num(2, f.day, "day") && sc.Lit("T") && sc.Clock(f.hour, f.minute, f.second) && sc.OptionalFraction(f.nanos);
}

bool ZoneOrOffset(Scanner& sc, Fields& f) {
  if (sc.Peek('Z')) return sc.Lit("Z");
  int sign = sc.Peek('-') ? -1 : 1;
  if (!(sc.Peek('+') || sc.Peek('-'))) return sc.Lit("Z07:00");
  sc.Lit(sign < 0 ? "-" : "+");
  int hh = 0, mm = 0;
  if (!(sc.Num(2, hh, "offset hour") && sc.Lit(":") && sc.Num(2, mm, "offset minute"))) return false;
  if (hh > 23 || mm > 59) return sc.Fail("time zone offset out of range");
  f.offset_minutes = sign * (hh * 60 + mm);
  return true;
}

const std::vector<std::pair<std::string, Layout>>& IsoLayouts() {
  static const std::vector<std::pair<std::string, Layout>> layouts = {
      {"2006-01-02T15:04:05.999999999Z", [](Scanner& sc, Fields& f) { return IsoDateTime(sc, f) && sc.Lit("Z"); }},
      {"2006-01-02T15:04:05.999999999", [](Scanner& sc, Fields& f) { return IsoDateTime(sc, f); }},
      {"2006-01-02T15:04:05.999999999Z07:00",
       [](Scanner& sc, Fields& f) { return IsoDateTime(sc, f) && ZoneOrOffset(sc, f); }},
      {"2006-01-02T15:04:05Z07:00", [](Scanner& sc, Fields& f) { return IsoDateTime(sc, f) && ZoneOrOffset(sc, f); }},
  };
  return layouts;
}

bool ShortRfc(Scanner& sc, Fields& f, bool padded, bool two_digit_year) {
  int wd = 0, mon = 0;
  if (!(sc.Name(kWeekdays, 7, wd, "weekday") && sc.Lit(", ") && sc.Day(padded, f.day) && sc.Lit(" ") &&
        sc.Name(kMonths, 12, mon, "month") && sc.Lit(" "))) {
    return false;
  }
  f.month = mon + 1;
  if (two_digit_year) {
    if (!sc.Num(2, f.year, "year")) return false;
    f.year += f.year >= 69 ? 1900 : 2000;
  } else if (!sc.Num(4, f.year, "year")) {
    return false;
  }
  return sc.Lit(" ") && sc.Clock(f.hour, f.minute, f.second) && sc.Lit(" GMT");
}

const std::vector<std::pair<std::string, Layout>>& RfcLayouts() {
  static const std::vector<std::pair<std::string, Layout>> layouts = {
      {"Mon, 2 Jan 2006 15:04:05 GMT", [](Scanner& sc, Fields& f) { return ShortRfc(sc, f, false, false); }},
      {"Mon, _2 Jan 2006 15:04:05 GMT", [](Scanner& sc, Fields& f) { return ShortRfc(sc, f, true, false); }},
      {"Mon, _2 Jan 06 15:04:05 GMT", [](Scanner& sc, Fields& f) { return ShortRfc(sc, f, true, true); }},
      {"Monday, 02-Jan-06 15:04:05 MST",
       [](Scanner& sc, Fields& f) {
         int wd = 0, mon = 0;
         if (!(sc.Name(kLongWeekdays, 7, wd, "weekday") && sc.Lit(", ") && sc.Num(2, f.day, "day") && sc.Lit("-") &&
               sc.Name(kMonths, 12, mon, "month") && sc.Lit("-") && sc.Num(2, f.year, "year") && sc.Lit(" ") &&
               sc.Clock(f.hour, f.minute, f.second) && sc.Lit(" "))) {
           return false;
         }
         f.month = mon + 1;
         f.year += f.year >= 69 ? 1900 : 2000;
         // Zone abbreviations carry no offset we can know; all read as UTC.
         return sc.ZoneAbbreviation();
       }},
      {"Mon Jan _2 15:04:05 2006",
       [](Scanner& sc, Fields& f) {
         int wd = 0, mon = 0;
         if (!(sc.Name(kWeekdays, 7, wd, "weekday") && sc.Lit(" ") && sc.Name(kMonths, 12, mon, "month") &&
               sc.Lit(" ") && sc.Day(true, f.day) && sc.Lit(" ") && sc.Clock(f.hour, f.minute, f.second) &&
               sc.Lit(" ") && sc.Num(4, f.year, "year"))) {
           return false;
         }
         f.month = mon + 1;
         return true;
       }},
  };
  return layouts;
}

base::Result<TimePoint> ParseLayouts(const std::vector<std::pair<std::string, Layout>>& layouts,
                                     std::string_view text) {
  std::string errors = "parse errors:";
  for (const auto& [name, layout] : layouts) {
    Scanner sc(text);
    Fields f;
    if (layout(sc, f) && sc.End()) {
      if (auto t = Compose(f, sc)) return *t;
    }
    errors += fmt::format("\n * \"{}\": parsing time \"{}\": {}", name, text, sc.Error());
  }
  return base::Fail("unable to parse time string, " + errors);
}

base::Result<TimePoint> ParseUnix(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  double value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) {
    return base::Fail("not a number: \"" + std::string(text) + "\"");
  }
  // The clock counts nanoseconds in 64 bits: about 292 years either way.
  if (!std::isfinite(value) || std::fabs(value) > 9.2e9) {
    return base::Fail("time out of range: \"" + std::string(text) + "\"");
  }
  double whole = std::trunc(value);
  auto millis = static_cast<int64_t>(std::round((value - whole) * 1000));
  return TimePoint{} + seconds(static_cast<int64_t>(whole)) + milliseconds(millis);
}

}  // namespace

std::string FormatTime(std::string_view format_name, TimePoint t) {
  const auto ms = floor<milliseconds>(t);
  if (format_name == kUnixTimeFormatName) {
    char buf[64];
    double value = static_cast<double>(ms.time_since_epoch().count()) / 1000.0;
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    return std::string(buf, res.ptr);
  }
  const auto day = floor<days>(ms);
  const year_month_day ymd{day};
  const hh_mm_ss hms{ms - day};
  const int y = static_cast<int>(ymd.year());
  const unsigned mo = static_cast<unsigned>(ymd.month()), d = static_cast<unsigned>(ymd.day());
  if (format_name == kISO8601TimeFormatName) {
    std::string out = fmt::format("{:04d}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}", y, mo, d, hms.hours().count(),
                                  hms.minutes().count(), hms.seconds().count());
    if (auto frac = hms.subseconds().count(); frac != 0) {
      std::string f = fmt::format(".{:03d}", frac);
      while (f.back() == '0') f.pop_back();
      out += f;
    }
    return out + "Z";
  }
  if (format_name == kRFC822TimeFormatName) {
    return fmt::format("{}, {:02d} {} {:04d} {:02d}:{:02d}:{:02d} GMT", kWeekdays[weekday{day}.c_encoding()], d,
                       kMonths[mo - 1], y, hms.hours().count(), hms.minutes().count(), hms.seconds().count());
  }
  UnknownFormat(format_name);
}

base::Result<TimePoint> ParseTime(std::string_view format_name, std::string_view text) {
  if (format_name == kISO8601TimeFormatName) return ParseLayouts(IsoLayouts(), text);
  if (format_name == kRFC822TimeFormatName) return ParseLayouts(RfcLayouts(), text);
  if (format_name == kUnixTimeFormatName) return ParseUnix(text);
  UnknownFormat(format_name);
}

base::Result<TimePoint> ParseRFC3339(std::string_view text) {
  static const std::vector<std::pair<std::string, Layout>> layouts = {
      {"2006-01-02T15:04:05Z07:00", [](Scanner& sc, Fields& f) { return IsoDateTime(sc, f) && ZoneOrOffset(sc, f); }},
  };
  return ParseLayouts(layouts, text);
}

}  // namespace kez::protocol
