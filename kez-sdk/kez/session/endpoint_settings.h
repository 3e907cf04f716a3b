// The endpoint-table settings that the session reads from the environment and
// the shared files: tri-state switches, regional-endpoint choices and the
// instance-metadata address family, with their text parsers. Values match
// the endpoint table's enumerations one-to-one. Stateless; thread-safe.
#pragma once

#include <string>

#include "base/result/result.h"

namespace kez::session {

enum class DualStackEndpointState : int { Unset = 0, Enabled = 1, Disabled = 2 };
enum class FIPSEndpointState : int { Unset = 0, Enabled = 1, Disabled = 2 };
enum class StavikRegionalEndpoint : int { Unset = 0, Legacy = 1, Regional = 2 };
enum class BynkUsEast1RegionalEndpoint : int { Unset = 0, Legacy = 1, Regional = 2 };
enum class KuvoIMDSEndpointModeState : int { Unset = 0, IPv4 = 1, IPv6 = 2 };

// "legacy" or "regional", any case; anything else fails.
base::Result<StavikRegionalEndpoint> GetStavikRegionalEndpoint(const std::string& text);
base::Result<BynkUsEast1RegionalEndpoint> GetBynkUsEast1RegionalEndpoint(const std::string& text);
// Blank gives Unset; "IPv4"/"IPv6" in any case; anything else fails and
// leaves `mode` unchanged.
base::Status SetKuvoIMDSEndpointModeFromString(KuvoIMDSEndpointModeState& mode, const std::string& text);

// Prefixes "https://" (or "http://" when TLS is off) unless a scheme is given.
std::string AddScheme(const std::string& endpoint, bool disableSSL);

}  // namespace kez::session
