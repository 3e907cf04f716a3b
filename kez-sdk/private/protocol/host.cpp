#include "kez-sdk/private/protocol/host.h"

#include <fmt/format.h>

#include "base/result/result.h"

namespace kez::protocol {
namespace {

struct HostPort {
  std::string host;
  std::string port;
};

// Splits "host:port" or "[v6]:port"; the error texts are our own wording.
base::Result<HostPort> SplitHostPort(std::string_view hp) {
  const std::string whole(hp);
  size_t colon = hp.rfind(':');
  if (colon == std::string_view::npos) return base::Fail("address " + whole + ": missing port in address");
  std::string_view host;
  if (!hp.empty() && hp.front() == '[') {
    size_t end = hp.find(']');
    if (end == std::string_view::npos) return base::Fail("address " + whole + ": missing ']' in address");
    if (end + 1 == hp.size()) return base::Fail("address " + whole + ": missing port in address");
    if (end + 1 != colon) {
      if (hp[end + 1] == ':') return base::Fail("address " + whole + ": too many colons in address");
      return base::Fail("address " + whole + ": missing port in address");
    }
    host = hp.substr(1, end - 1);
    if (hp.substr(1).find('[') != std::string_view::npos) {
      return base::Fail("address " + whole + ": unexpected '[' in address");
    }
    if (hp.substr(end + 1).find(']') != std::string_view::npos) {
      return base::Fail("address " + whole + ": unexpected ']' in address");
    }
  } else {
    host = hp.substr(0, colon);
    if (host.find(':') != std::string_view::npos) return base::Fail("address " + whole + ": too many colons in address");
    if (host.find_first_of("[]") != std::string_view::npos) {
      return base::Fail("address " + whole + ": unexpected bracket in address");
    }
  }
  return HostPort{std::string(host), std::string(hp.substr(colon + 1))};
}

}  // namespace

std::string HostParamError::Code() const {
  switch (kind) {
    case Kind::Format: return "ParamFormatInvalidError";
    case Kind::MinLen: return "ParamMinLenError";
    case Kind::MaxLen: return "ParamMaxLenError";
  }
  return "";
}

std::string HostParamError::Message() const {
  switch (kind) {
    case Kind::Format: return fmt::format("format {}, {}", format, value);
    case Kind::MinLen: return fmt::format("minimum field size of {}", limit);
    case Kind::MaxLen: return fmt::format("maximum size of {}, {}", limit, value);
  }
  return "";
}

bool ValidPortNumber(std::string_view port) {
  bool negative = !port.empty() && port.front() == '-';
  if (!port.empty() && (port.front() == '+' || negative)) port.remove_prefix(1);
  if (port.empty()) return false;
  long value = 0;
  for (char c : port) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
    if (value > 65535) return false;
  }
  return !negative || value == 0;  // "-0" reads as 0
}

bool ValidHostLabel(std::string_view label) {
  if (label.empty() || label.size() > 63) return false;
  for (char c : label) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::optional<HostValidationError> ValidateEndpointHost(std::string_view operation, std::string_view host) {
  HostValidationError err{std::string(operation), {}};
  using Kind = HostParamError::Kind;
  std::string hostname(host);
  if (host.find(':') != std::string_view::npos) {
    std::string port;
    hostname.clear();
    if (auto split = SplitHostPort(host); split) {
      hostname = split->host;
      port = split->port;
    } else {
      err.errors.push_back({Kind::Format, "endpoint", split.error().What(), std::string(host)});
    }
    if (!ValidPortNumber(port)) err.errors.push_back({Kind::Format, "endpoint port number", "[0-65535]", port});
  }

  std::vector<std::string_view> labels;
  std::string_view rest = hostname;
  for (;;) {
    size_t dot = rest.find('.');
    labels.push_back(rest.substr(0, dot));
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  for (size_t i = 0; i < labels.size(); ++i) {
    if (i + 1 == labels.size() && labels[i].empty()) continue;  // trailing dot of a fully qualified name
    if (!ValidHostLabel(labels[i])) {
      err.errors.push_back({Kind::Format, "endpoint host label", "[a-zA-Z0-9-]{1,63}", std::string(labels[i])});
    }
  }
  if (hostname.empty()) err.errors.push_back({Kind::MinLen, "endpoint host", "", "", 1});
  if (hostname.size() > 255) err.errors.push_back({Kind::MaxLen, "endpoint host", "", std::string(host), 255});

  if (err.errors.empty()) return std::nullopt;
  return err;
}

}  // namespace kez::protocol
