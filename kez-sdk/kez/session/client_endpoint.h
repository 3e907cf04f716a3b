// The per-client endpoint decisions a session makes before asking the
// endpoint table: the FIPS form of a region, an explicit endpoint, and the
// configured instance-metadata endpoint that overrides the table for
// "kuvometadata". Pure functions; thread-safe.
#pragma once

#include <optional>
#include <string>

namespace kez::session {

struct NormalizedRegion {
  std::string ResolvedRegion;  // empty when the region names no FIPS form
  bool EnableFIPS = false;     // the client's FIPS endpoint switch is to be turned on
};

// "fips-rg-west-1" and "rg-west-1-fips" give "rg-west-1" with FIPS on;
// "rg-west-2" gives an empty result and leaves FIPS alone.
NormalizedRegion NormalizeRegion(const std::string& region);

// The endpoint data a client is built with.
struct ClientEndpoint {
  std::string URL;
  std::string SigningRegion;
  std::string SigningName;
};

// For an explicit endpoint: the URL with a scheme added and the configured
// region as signing region.
ClientEndpoint ExplicitEndpoint(const std::string& endpoint, const std::string& region, bool disableSSL);

// When `service` is "kuvometadata" and an instance-metadata endpoint is
// configured: that endpoint exactly as written (no scheme added). Otherwise
// nullopt, and the endpoint table answers.
std::optional<ClientEndpoint> KuvoIMDSOverride(const std::string& service, const std::string& region,
                                               const std::string& configuredEndpoint);

}  // namespace kez::session
