// One call of a cloud operation: the merged configuration, service metadata,
// operation, input and output, HTTP request and response, body, error and
// retry state, driven through its own copy of the handler lists by Send.
// A Request is used by one thread at a time and is not reused after Send.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kez-sdk/kez/client/metadata/client_info.h"
#include "kez-sdk/kez/config.h"
#include "kez-sdk/kez/kezerr/kezerr.h"
#include "kez-sdk/kez/platform/clock.h"
#include "kez-sdk/kez/platform/context.h"
#include "kez-sdk/kez/request/handlers.h"
#include "kez-sdk/kez/request/offset_reader.h"
#include "kez-sdk/kez/request/retryer.h"
#include "kez-sdk/kez/request/shape.h"
#include "kez-sdk/kez/transport/http.h"

namespace kez::request {

struct Paginator {
  std::vector<std::string> InputTokens;
  std::vector<std::string> OutputTokens;
  std::string LimitToken;
  std::string TruncationToken;
};

struct Operation {
  std::string Name;
  std::string HTTPMethod;  // empty means "POST"
  std::string HTTPPath;    // may carry a query after the first "?"
  std::shared_ptr<request::Paginator> Paginator;
  std::function<kezerr::Err(Request&)> BeforePresignFn;
};

using Option = std::function<void(Request&)>;

class Request {
 public:
  kez::Config Config;
  client::metadata::ClientInfo ClientInfo;
  request::Handlers Handlers;
  std::shared_ptr<request::Retryer> Retryer;
  platform::WallTime AttemptTime{};
  platform::WallTime Time{};
  std::shared_ptr<request::Operation> Operation;
  std::shared_ptr<transport::HTTPRequest> HTTPRequest;
  transport::ResponsePtr HTTPResponse;
  platform::ReaderPtr Body;
  int64_t BodyStart = 0;
  ShapePtr Params;
  kezerr::Err Error;
  ShapePtr Data;
  std::string RequestID;
  int RetryCount = 0;
  std::optional<bool> Retryable;
  std::chrono::nanoseconds RetryDelay{0};
  bool NotHoist = false;
  transport::Header SignedHeaderVals;
  platform::WallTime LastSignedAt{};
  bool DisableFollowRedirects = false;
  std::vector<std::string> RetryErrorCodes;
  std::vector<std::string> ThrottleErrorCodes;
  std::chrono::nanoseconds ExpireTime{0};

  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;

  void ApplyOptions(const std::vector<Option>& opts);
  platform::Context Context() const;
  void SetContext(const platform::Context& ctx);
  bool ParamsFilled() const { return Params != nullptr; }
  bool DataFilled() const { return Data != nullptr; }

  void SetBufferBody(std::string bytes);
  void SetStringBody(std::string s) { SetBufferBody(std::move(s)); }
  void SetReaderBody(platform::ReaderPtr r);
  void SetStreamingBody(platform::ReaderPtr r);
  void ResetBody();
  platform::ReaderPtr GetBody() const { return safeBody_; }

  // Forwarded to the retry policy.
  int MaxRetries() const { return Retryer->MaxRetries(); }
  std::chrono::nanoseconds RetryRules() { return Retryer->RetryRules(*this); }
  bool ShouldRetry() { return Retryer->ShouldRetry(*this); }
  bool IsErrorRetryable() const;
  bool IsErrorThrottle() const;
  bool IsErrorExpired() const;
  bool WillRetry() const;

  // The life cycle.
  kezerr::Err Build();
  kezerr::Err Sign();
  kezerr::Err Send();
  std::pair<std::string, kezerr::Err> Presign(std::chrono::nanoseconds expire);
  struct PresignResult {
    std::string URL;
    transport::Header SignedHeaders;
    kezerr::Err Err;
  };
  PresignResult PresignRequest(std::chrono::nanoseconds expire);
  bool IsPresigned() const { return ExpireTime.count() != 0; }

 private:
  friend std::unique_ptr<Request> New(kez::Config, client::metadata::ClientInfo, const request::Handlers&,
                                      std::shared_ptr<request::Retryer>, std::shared_ptr<request::Operation>,
                                      ShapePtr, ShapePtr);
  Request() = default;
  std::unique_ptr<Request> CopyForPresign() const;
  PresignResult PresignImpl(std::chrono::nanoseconds expire);
  std::pair<platform::ReaderPtr, kezerr::Err> NextRequestBody();
  kezerr::Err SendRequest();
  kezerr::Err PrepareRetry();
  void DebugLogReqError(const std::string& stage, const std::string& retry, const kezerr::Err& err) const;
  std::string AttemptText() const;

  platform::ReaderPtr streamingBody_;
  std::optional<platform::Context> context_;
  bool built_ = false;
  std::shared_ptr<OffsetReader> safeBody_;
};

// A new request over copies of the configuration and handler lists; a
// problem (unparsable endpoint) is left in Error.
std::unique_ptr<Request> New(kez::Config cfg, client::metadata::ClientInfo info, const request::Handlers& handlers,
                             std::shared_ptr<request::Retryer> retryer, std::shared_ptr<request::Operation> op,
                             ShapePtr params, ShapePtr data);

// Drops the default port of the scheme from the Host override.
void SanitizeHostForHeader(transport::HTTPRequest& r);

// The next attempt's HTTP request: same fields, own URL and header copies.
std::shared_ptr<transport::HTTPRequest> CopyHTTPRequest(const transport::HTTPRequest& r, platform::ReaderPtr body);

// User-Agent helpers.
void AddToUserAgent(Request& r, const std::string& s);
std::function<void(Request&)> MakeAddToUserAgentHandler(const std::string& name, const std::string& version,
                                                        const std::vector<std::string>& extra);
std::function<void(Request&)> MakeAddToUserAgentFreeFormHandler(const std::string& s);
Option WithAppendUserAgent(const std::string& s);

}  // namespace kez::request
