#include "kez-sdk/kez/request/retryer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>

#include "kez-sdk/kez/body.h"
#include "kez-sdk/kez/request/request.h"
#include "kez-sdk/kez/transport/errors.h"

namespace kez::request {
namespace {

template <size_t N>
bool In(const std::array<std::string_view, N>& table, const std::string& code) {
  return std::find(table.begin(), table.end(), code) != table.end();
}

constexpr std::array<std::string_view, 4> kRetryableCodes = {"RequestError", "RequestTimeout", "ResponseTimeout",
                                                             "RequestTimeoutException"};
constexpr std::array<std::string_view, 11> kThrottleCodes = {
    "ProvisionedThroughputExceededException", "ThrottledException", "Throttling", "ThrottlingException",
    "RequestLimitExceeded", "RequestThrottled", "RequestThrottledException", "TooManyRequestsException",
    "PriorRequestNotComplete", "TransactionInProgressException", "KuvoThrottledException"};
constexpr std::array<std::string_view, 3> kExpiredCredsCodes = {"ExpiredToken", "ExpiredTokenException",
                                                                "RequestExpired"};

bool IsCodeRetryable(const std::string& c) { return In(kRetryableCodes, c) || In(kExpiredCredsCodes, c); }
bool IsCodeThrottle(const std::string& c) { return In(kThrottleCodes, c); }
bool IsCodeExpiredCreds(const std::string& c) { return In(kExpiredCredsCodes, c); }

bool IsNestedErrorRetryable(const kezerr::Error& e) {
  auto code = e.Code();
  if (code != "SerializationError" && code != "ReadError") return false;
  auto cause = e.OrigErr();
  if (!cause) return false;
  if (auto* c = kezerr::As<kezerr::Error>(cause)) return IsCodeRetryable(c->Code());
  if (auto* t = kezerr::As<kezerr::TemporaryError>(cause)) {
    return t->Temporary() || IsErrConnectionReset(cause->What());
  }
  return IsErrConnectionReset(cause->What());
}

bool ShouldRetryError(const kezerr::Err& err) {
  if (!err) return true;
  if (auto* c = kezerr::As<kezerr::Error>(err)) {
    if (c->Code() == "RequestCanceled") return false;
    if (IsNestedErrorRetryable(*c)) return true;
    auto cause = c->OrigErr();
    bool cause_verdict = false;
    if (cause) {
      cause_verdict = ShouldRetryError(cause);
      if (c->Code() == "RequestError" && !cause_verdict) return false;
    }
    if (IsCodeRetryable(c->Code())) return true;
    return cause && cause_verdict;
  }
  if (auto* u = kezerr::As<transport::URLError>(err)) {
    // A service that is not listening yet.
    if (auto* op = kezerr::As<transport::OpError>(u->Err()); op && op->Errno() == ECONNREFUSED) return true;
    return ShouldRetryError(u->Err());
  }
  if (auto* t = kezerr::As<kezerr::TemporaryError>(err)) {
    if (auto* op = kezerr::As<transport::OpError>(err); op && op->Op() == "dial") return true;
    return t->Temporary() || IsErrConnectionReset(err->What());
  }
  // The client's own cancellation, whether before or after a connection.
  if (kezerr::As<transport::CanceledError>(err)) return false;
  return true;
}

}  // namespace

bool IsErrConnectionReset(const std::string& text) {
  if (text.find("read: connection reset") != std::string::npos) return false;
  return text.find("use of closed network connection") != std::string::npos ||
         text.find("connection reset") != std::string::npos || text.find("broken pipe") != std::string::npos;
}

bool IsErrCode(const kezerr::Err& err, const std::vector<std::string>& codes) {
  auto* c = kezerr::As<kezerr::Error>(err);
  if (!c) return false;
  return std::find(codes.begin(), codes.end(), c->Code()) != codes.end();
}

bool IsErrorRetryable(const kezerr::Err& err) { return err && ShouldRetryError(err); }

bool IsErrorThrottle(const kezerr::Err& err) {
  auto* c = kezerr::As<kezerr::Error>(err);
  return c && IsCodeThrottle(c->Code());
}

bool IsErrorExpiredCreds(const kezerr::Err& err) {
  auto* c = kezerr::As<kezerr::Error>(err);
  return c && IsCodeExpiredCreds(c->Code());
}

bool Request::IsErrorRetryable() const {
  if (IsErrCode(Error, RetryErrorCodes)) return true;
  if (HTTPResponse && HTTPResponse->StatusCode == 500) return true;
  return request::IsErrorRetryable(Error);
}

bool Request::IsErrorThrottle() const {
  if (IsErrCode(Error, ThrottleErrorCodes)) return true;
  if (HTTPResponse) {
    switch (HTTPResponse->StatusCode) {
      case 429:
      case 502:
      case 503:
      case 504:
        return true;
      default:
        break;
    }
  }
  return request::IsErrorThrottle(Error);
}

bool Request::IsErrorExpired() const { return IsErrorExpiredCreds(Error); }

bool Request::WillRetry() const {
  // A consumed stream cannot be sent again.
  if (!IsReaderSeekable(Body.get()) && HTTPRequest->Body != transport::NoBody()) return false;
  return Error && Retryable.value_or(false) && RetryCount < MaxRetries();
}

}  // namespace kez::request
