// Validation of the endpoint host a request is about to be sent to. Pure
// functions; safe from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kez::protocol {

// One failed rule, in the form of the SDK's parameter errors: the request
// pipeline turns each into its format, minimum-length or maximum-length
// parameter error under the operation's name.
struct HostParamError {
  enum class Kind { Format, MinLen, MaxLen };
  Kind kind;
  std::string field;   // "endpoint", "endpoint port number", "endpoint host label", "endpoint host"
  std::string format;  // Format: the expected form
  std::string value;   // Format, MaxLen: the offending text
  int limit = 0;       // MinLen, MaxLen

  // "ParamFormatInvalidError", "ParamMinLenError" or "ParamMaxLenError".
  std::string Code() const;
  // "format %v, %v", "minimum field size of %v" or "maximum size of %v, %v".
  std::string Message() const;
};

struct HostValidationError {
  std::string context;  // the operation name
  std::vector<HostParamError> errors;
};

// Checks the host (optionally with ":port") of a request for the operation;
// answers every failed rule, in rule order, or nothing when the host is valid.
std::optional<HostValidationError> ValidateEndpointHost(std::string_view operation, std::string_view host);

// A decimal integer, optionally signed, from 0 to 65535.
bool ValidPortNumber(std::string_view port);
// 1 to 63 characters, each an ASCII letter, digit or '-'.
bool ValidHostLabel(std::string_view label);

}  // namespace kez::protocol
