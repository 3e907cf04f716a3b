// Retry decisions: the policy interface, the policy that never retries, and
// the classification of failures into retryable, throttling and
// expired-credential errors. Everything here is free of shared state and
// may run on many threads at once.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "kez-sdk/kez/config.h"
#include "kez-sdk/kez/kezerr/kezerr.h"

namespace kez::request {

class Request;

class Retryer : public kez::RequestRetryer {
 public:
  virtual int MaxRetries() const = 0;
  virtual std::chrono::nanoseconds RetryRules(Request& r) = 0;
  virtual bool ShouldRetry(Request& r) = 0;
};

class NoOpRetryer final : public Retryer {
 public:
  int MaxRetries() const override { return 0; }
  std::chrono::nanoseconds RetryRules(Request&) override { return std::chrono::nanoseconds(0); }
  bool ShouldRetry(Request&) override { return false; }
};

bool IsErrorRetryable(const kezerr::Err& err);
bool IsErrorThrottle(const kezerr::Err& err);
bool IsErrorExpiredCreds(const kezerr::Err& err);
// The error is coded with one of the codes.
bool IsErrCode(const kezerr::Err& err, const std::vector<std::string>& codes);
// By the text: a reset while writing or of a closed connection, but not a
// reset while reading the response.
bool IsErrConnectionReset(const std::string& text);

}  // namespace kez::request
