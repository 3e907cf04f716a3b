// The "format" values a schema may name; formats the checker does not know
// pass, as draft 4 allows.
#include <arpa/inet.h>
#include <re2/re2.h>

#include <string>

#include "vytrig/jsonValidation/draft4_node.h"

namespace vytrig::jsonValidation::detail {
namespace {

bool IPv4(const std::string& s) {
  // Dotted quad of decimal octets without leading zeros (which some readers
  // take as octal).
  int parts = 0;
  size_t i = 0;
  while (true) {
    size_t start = i;
    int value = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - start < 3) value = value * 10 + (s[i++] - '0');
    size_t len = i - start;
    if (len == 0 || value > 255 || (len > 1 && s[start] == '0')) return false;
    ++parts;
    if (i == s.size()) break;
    if (s[i] != '.' || parts == 4) return false;
    ++i;
  }
  return parts == 4;
}

bool IPv6(const std::string& s) {
  if (s.find(':') == std::string::npos || s.find('%') != std::string::npos) return false;
  in6_addr addr;
  return inet_pton(AF_INET6, s.c_str(), &addr) == 1;
}

bool Hostname(std::string s) {
  if (!s.empty() && s.back() == '.') s.pop_back();
  if (s.empty() || s.size() > 253) return false;
  size_t start = 0;
  while (true) {
    size_t dot = s.find('.', start);
    size_t end = dot == std::string::npos ? s.size() : dot;
    if (end == start || end - start > 63 || s[start] == '-' || s[end - 1] == '-') return false;
    for (size_t k = start; k < end; ++k) {
      if (!(isalnum(static_cast<unsigned char>(s[k])) || s[k] == '-')) return false;
    }
    if (dot == std::string::npos) return true;
    start = dot + 1;
  }
}

}  // namespace

bool FormatMatches(const std::string& format, const std::string& value) {
  if (format == "ipv4") return IPv4(value);
  if (format == "ipv6") return IPv6(value);
  if (format == "hostname") return Hostname(value);
  if (format == "email") {
    static const RE2 re(R"(^[^@\s]+@[^@\s]+$)");
    return RE2::FullMatch(value, re);
  }
  if (format == "date-time") {
    static const RE2 re(R"(^\d{4}-\d{2}-\d{2}[Tt]\d{2}:\d{2}:\d{2}(\.\d+)?([Zz]|[+-]\d{2}:\d{2})$)");
    return RE2::FullMatch(value, re);
  }
  if (format == "uri") {
    static const RE2 re(R"(^[A-Za-z][A-Za-z0-9+.\-]*:[^\s]*$)");
    return RE2::FullMatch(value, re);
  }
  return true;
}

}  // namespace vytrig::jsonValidation::detail
