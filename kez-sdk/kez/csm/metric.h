// One client-side monitoring record: a service call ("ApiCall") or one
// attempt of it ("ApiCallAttempt"), encoded as one compact JSON object whose
// keys follow the field order and leave absent fields out. Plain value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kez::csm {

// An error as monitoring reports it: its code and full text, split into SDK
// errors (raised by the SDK itself) and service errors.
struct MetricException {
  enum class Kind { SDK, Kez };
  Kind kind = Kind::Kez;
  std::string Exception;
  std::string Message;
};

// "RequestError", "SerializationError" and "RequestCanceled" are SDK errors.
MetricException GetMetricException(const std::string& code, const std::string& fullText);

struct Metric {
  using Text = std::optional<std::string>;
  using Int = std::optional<int64_t>;

  Text ClientID;
  Text API;
  Text Service;
  Int Timestamp;  // Unix time in whole milliseconds
  Text Type;
  Int Version;
  Int AttemptCount;
  Int Latency;
  Text Fqdn;
  Text UserAgent;
  Int AttemptLatency;
  Text SessionToken;
  Text Region;
  Text AccessKey;
  Int HTTPStatusCode;
  Text XVupID2;
  Text XVupRequestID;
  Text KezException;
  Text KezExceptionMessage;
  Text SDKException;
  Text SDKExceptionMessage;
  Int FinalHTTPStatusCode;
  Text FinalKezException;
  Text FinalKezExceptionMessage;
  Text FinalSDKException;
  Text FinalSDKExceptionMessage;
  Text DestinationIP;
  Int ConnectionReused;
  Int AcquireConnectionLatency;
  Int ConnectLatency;
  Int RequestLatency;
  Int DNSLatency;
  Int TCPLatency;
  Int SSLLatency;
  Int MaxRetriesExceeded;

  void SetException(const MetricException& e);
  void SetFinalException(const MetricException& e);
  // Cuts over-long texts to their first bytes (may split a character).
  void TruncateFields();
  // Compact JSON; <, >, & escaped; invalid UTF-8 bytes written as U+FFFD.
  std::string ToJSON() const;
};

}  // namespace kez::csm
