#include "kez-sdk/kez/session/endpoint_settings.h"

#include <strings.h>

#include <fmt/format.h>

namespace kez::session {
namespace {

bool EqualFold(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

std::string TrimSpace(const std::string& s) {
  const char* ws = " \t\n\v\f\r";
  size_t b = s.find_first_not_of(ws);
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

}  // namespace

base::Result<StavikRegionalEndpoint> GetStavikRegionalEndpoint(const std::string& text) {
  if (EqualFold(text, "legacy")) return StavikRegionalEndpoint::Legacy;
  if (EqualFold(text, "regional")) return StavikRegionalEndpoint::Regional;
  return base::Fail(fmt::format("unable to resolve the value of StavikRegionalEndpoint for {}", text));
}

base::Result<BynkUsEast1RegionalEndpoint> GetBynkUsEast1RegionalEndpoint(const std::string& text) {
  if (EqualFold(text, "legacy")) return BynkUsEast1RegionalEndpoint::Legacy;
  if (EqualFold(text, "regional")) return BynkUsEast1RegionalEndpoint::Regional;
  return base::Fail(fmt::format("unable to resolve the value of BynkUsEast1RegionalEndpoint for {}", text));
}

base::Status SetKuvoIMDSEndpointModeFromString(KuvoIMDSEndpointModeState& mode, const std::string& text) {
  std::string v = TrimSpace(text);
  if (v.empty()) mode = KuvoIMDSEndpointModeState::Unset;
  else if (EqualFold(v, "IPv6")) mode = KuvoIMDSEndpointModeState::IPv6;
  else if (EqualFold(v, "IPv4")) mode = KuvoIMDSEndpointModeState::IPv4;
  else return base::Fail("unknown Kuvo IMDS endpoint mode, must be either IPv6 or IPv4");
  return {};
}

std::string AddScheme(const std::string& endpoint, bool disableSSL) {
  size_t colon = endpoint.find(':');
  if (colon != std::string::npos && colon > 0 && endpoint.compare(colon, 3, "://") == 0) return endpoint;
  return (disableSSL ? "http://" : "https://") + endpoint;
}

}  // namespace kez::session
