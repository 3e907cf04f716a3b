// The errors of a resolution: the coded UnknownServiceError and
// UnknownEndpointError, which list what the partition does know, and the
// plain error for a malformed region id. Values; they keep no reference to
// the table and may be copied across threads.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result/result.h"

namespace kez::endpoints {

inline constexpr const char* kInvalidRegionMessage = "invalid region identifier format provided";

// code ": " message, then "\n\t" extra when extra is non-empty, then
// "\ncaused by: " cause when there is a cause.
std::string SprintError(std::string_view code, std::string_view message, std::string_view extra,
                        const base::Error* cause);

// A list as its elements separated by single blanks inside brackets (%v).
std::string FormatList(const std::vector<std::string>& list);

class UnknownServiceError {
 public:
  UnknownServiceError(std::string partition, std::string service, std::vector<std::string> known)
      : Partition(std::move(partition)), Service(std::move(service)), Known(std::move(known)) {}

  std::string Code() const { return "UnknownServiceError"; }
  std::string Message() const { return "could not resolve endpoint for unknown service"; }
  const base::Error* OrigErr() const { return nullptr; }
  std::string Error() const;
  std::string String() const { return Error(); }

  std::string Partition;
  std::string Service;
  std::vector<std::string> Known;
};

class UnknownEndpointError {
 public:
  UnknownEndpointError(std::string partition, std::string service, std::string region,
                       std::vector<std::string> known)
      : Partition(std::move(partition)),
        Service(std::move(service)),
        Region(std::move(region)),
        Known(std::move(known)) {}

  std::string Code() const { return "UnknownEndpointError"; }
  std::string Message() const { return "could not resolve endpoint"; }
  const base::Error* OrigErr() const { return nullptr; }
  std::string Error() const;
  std::string String() const { return Error(); }

  std::string Partition;
  std::string Service;
  std::string Region;
  std::vector<std::string> Known;
};

// One failed resolution: a coded error the caller may tell apart, or a plain
// error (Code() is empty then).
class ResolveError {
 public:
  ResolveError(UnknownServiceError e) : e_(std::move(e)) {}
  ResolveError(UnknownEndpointError e) : e_(std::move(e)) {}
  ResolveError(base::Error e) : e_(std::move(e)) {}

  std::string Error() const;
  std::string Code() const;
  std::string Message() const;

  const UnknownServiceError* AsUnknownService() const { return std::get_if<UnknownServiceError>(&e_); }
  const UnknownEndpointError* AsUnknownEndpoint() const { return std::get_if<UnknownEndpointError>(&e_); }
  const base::Error* AsPlain() const { return std::get_if<base::Error>(&e_); }

  // The same text as a base::Error, for callers that only pass errors on.
  base::Error ToError() const { return base::Error(Error()); }

 private:
  std::variant<UnknownServiceError, UnknownEndpointError, base::Error> e_;
};

}  // namespace kez::endpoints
