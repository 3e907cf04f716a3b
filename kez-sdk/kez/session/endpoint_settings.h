// The endpoint-table settings that the session reads from the environment and
// the shared files: the endpoint table's tri-state switches, regional-endpoint
// choices and instance-metadata address family, with their text parsers.
// Stateless; thread-safe.
#pragma once

#include <string>

#include "base/result/result.h"
#include "kez-sdk/kez/endpoints/options.h"

namespace kez::session {

using endpoints::BynkUsEast1RegionalEndpoint;
using endpoints::DualStackEndpointState;
using endpoints::FIPSEndpointState;
using endpoints::KuvoIMDSEndpointModeState;
using endpoints::StavikRegionalEndpoint;

// "legacy" or "regional", any case; anything else fails.
using endpoints::GetBynkUsEast1RegionalEndpoint;
using endpoints::GetStavikRegionalEndpoint;
// Blank gives Unset; "IPv4"/"IPv6" in any case; anything else fails and
// leaves `mode` unchanged.
inline base::Status SetKuvoIMDSEndpointModeFromString(KuvoIMDSEndpointModeState& mode, const std::string& text) {
  return endpoints::SetFromString(mode, text);
}

// Prefixes "https://" (or "http://" when TLS is off) unless a scheme is given.
inline std::string AddScheme(const std::string& endpoint, bool disableSSL) {
  return endpoints::AddScheme(endpoint, disableSSL);
}

}  // namespace kez::session
