// Per-call settings of one resolution, the tri-state settings with their
// parsers and printers, and AddScheme for endpoints configured by hand.
// Everything here is a value or a pure function; safe from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result/result.h"

namespace kez::endpoints {

// Tri-state settings; 0 is "not set". The SDK configuration record declares
// them ahead with this underlying type, so it must stay int.
enum class DualStackEndpointState : int { Unset = 0, Enabled = 1, Disabled = 2 };
enum class FIPSEndpointState : int { Unset = 0, Enabled = 1, Disabled = 2 };
enum class KuvoIMDSEndpointModeState : int { Unset = 0, IPv4 = 1, IPv6 = 2 };
enum class StavikRegionalEndpoint : int { Unset = 0, Legacy = 1, Regional = 2 };
enum class BynkUsEast1RegionalEndpoint : int { Unset = 0, Legacy = 1, Regional = 2 };

// Receives the deprecation message of a resolution, on the caller's thread.
class Logger {
 public:
  virtual ~Logger() = default;
  virtual void Log(const std::vector<std::string>& values) = 0;
};

struct Options {
  bool DisableSSL = false;
  bool UseDualStack = false;  // legacy switch, only for bynk and bynk-control
  DualStackEndpointState UseDualStackEndpoint = DualStackEndpointState::Unset;
  FIPSEndpointState UseFIPSEndpoint = FIPSEndpointState::Unset;
  bool StrictMatching = false;
  bool ResolveUnknownService = false;
  KuvoIMDSEndpointModeState KuvoMetadataEndpointMode = KuvoIMDSEndpointModeState::Unset;
  ::kez::endpoints::StavikRegionalEndpoint StavikRegionalEndpoint = ::kez::endpoints::StavikRegionalEndpoint::Unset;
  ::kez::endpoints::BynkUsEast1RegionalEndpoint BynkUsEast1RegionalEndpoint =
      ::kez::endpoints::BynkUsEast1RegionalEndpoint::Unset;
  std::string ResolvedRegion;  // replaces the call's region when non-empty
  std::shared_ptr<::kez::endpoints::Logger> Logger;
  bool LogDeprecated = false;

  // Applies each function to this record, first to last. Option functions
  // run twice per call through the partition list, so they only set fields.
  void Set(std::span<const std::function<void(Options&)>> optFns);

  // The variant bits asked for the service (FIPS, dual-stack or both).
  uint64_t getEndpointVariant(std::string_view service) const;
};

using OptionFunc = std::function<void(Options&)>;
using OptionFuncs = std::span<const OptionFunc>;

// Trims the text; "" sets Unset, "IPv6"/"IPv4" (any case) set the mode;
// anything else leaves the state and fails.
base::Status SetFromString(KuvoIMDSEndpointModeState& state, std::string_view text);

// "legacy" or "regional" in any case; anything else (blanks included) fails.
base::Result<StavikRegionalEndpoint> GetStavikRegionalEndpoint(std::string_view text);
base::Result<BynkUsEast1RegionalEndpoint> GetBynkUsEast1RegionalEndpoint(std::string_view text);

// "", "legacy", "regional", or "unknown" for any other value.
std::string String(StavikRegionalEndpoint v);
std::string String(BynkUsEast1RegionalEndpoint v);

// The endpoint unchanged when it begins with a scheme ("x://"), otherwise
// prefixed with "https://" ("http://" when disableSSL).
std::string AddScheme(std::string_view endpoint, bool disableSSL);

}  // namespace kez::endpoints
