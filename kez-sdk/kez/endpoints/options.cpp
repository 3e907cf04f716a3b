#include "kez-sdk/kez/endpoints/options.h"

#include <re2/re2.h>

#include <algorithm>

#include "base/strings/strings.h"

namespace kez::endpoints {
namespace {

// Case-insensitive equality. None of the accepted words holds a letter that a
// non-ASCII character folds to (only k and s have such partners), so ASCII
// folding gives the same answers as full simple case folding.
using base::strings::EqualFold;

bool IsSpaceAt(std::string_view s, size_t i, size_t& len) {
  auto c = static_cast<unsigned char>(s[i]);
  if (c == ' ' || (c >= '\t' && c <= '\r')) {
    len = 1;
    return true;
  }
  static constexpr std::string_view kWide[] = {"\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\xA8",
                                               "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};
  for (auto w : kWide)
    if (s.substr(i, w.size()) == w) {
      len = w.size();
      return true;
    }
  // U+2000..U+200A
  if (s.size() >= i + 3 && c == 0xE2 && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
      static_cast<unsigned char>(s[i + 2]) <= 0x8A) {
    len = 3;
    return true;
  }
  return false;
}

std::string_view TrimSpace(std::string_view s) {
  size_t len = 0;
  for (;;) {
    if (!s.empty() && IsSpaceAt(s, 0, len)) {
      s.remove_prefix(len);
      continue;
    }
    break;
  }
  for (;;) {
    bool trimmed = false;
    // Look back over the last up to three bytes for a white-space sequence.
    for (size_t back = 1; back <= 3 && back <= s.size(); ++back) {
      if (IsSpaceAt(s, s.size() - back, len) && len == back) {
        s.remove_suffix(back);
        trimmed = true;
        break;
      }
    }
    if (!trimmed) break;
  }
  return s;
}

const re2::RE2& SchemeRE() {
  static const re2::RE2 re("^([^:]+)://");
  return re;
}

}  // namespace

base::Status SetFromString(KuvoIMDSEndpointModeState& state, std::string_view text) {
  text = TrimSpace(text);
  if (text.empty()) {
    state = KuvoIMDSEndpointModeState::Unset;
  } else if (EqualFold(text, "IPv6")) {
    state = KuvoIMDSEndpointModeState::IPv6;
  } else if (EqualFold(text, "IPv4")) {
    state = KuvoIMDSEndpointModeState::IPv4;
  } else {
    return base::Fail("unknown Kuvo IMDS endpoint mode, must be either IPv6 or IPv4");
  }
  return {};
}

base::Result<StavikRegionalEndpoint> GetStavikRegionalEndpoint(std::string_view text) {
  if (EqualFold(text, "legacy")) return StavikRegionalEndpoint::Legacy;
  if (EqualFold(text, "regional")) return StavikRegionalEndpoint::Regional;
  return base::Fail("unable to resolve the value of StavikRegionalEndpoint for " + std::string(text));
}

base::Result<BynkUsEast1RegionalEndpoint> GetBynkUsEast1RegionalEndpoint(std::string_view text) {
  if (EqualFold(text, "legacy")) return BynkUsEast1RegionalEndpoint::Legacy;
  if (EqualFold(text, "regional")) return BynkUsEast1RegionalEndpoint::Regional;
  return base::Fail("unable to resolve the value of BynkUsEast1RegionalEndpoint for " + std::string(text));
}

namespace {
template <typename T>
std::string TriStateText(T v) {
  switch (static_cast<int>(v)) {
    case 0: return "";
    case 1: return "legacy";
    case 2: return "regional";
    default: return "unknown";
  }
}
}  // namespace

std::string String(StavikRegionalEndpoint v) { return TriStateText(v); }
std::string String(BynkUsEast1RegionalEndpoint v) { return TriStateText(v); }

std::string AddScheme(std::string_view endpoint, bool disableSSL) {
  if (re2::RE2::PartialMatch(endpoint, SchemeRE())) return std::string(endpoint);
  std::string out = disableSSL ? "http://" : "https://";
  out.append(endpoint);
  return out;
}

}  // namespace kez::endpoints
