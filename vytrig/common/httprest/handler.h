// The generic JSON request pipeline of one HTTP operation: read and decode
// the body into a fresh request record, check the shared secret, run the
// operation's Validate and Process, catch unexpected failures, fill the
// answer envelope and choose the status. An operation derives from
// HttpHandlerBase and overrides Validate and Process (and Authenticate only
// if it must). A handler is built once and then only read, so ServeHTTP may
// run on many connection threads at once.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/httpserver/http_types.h"
#include "base/result/result.h"
#include "vytrig/common/httprest/records.h"
#include "vytrig/logger/logger.h"

namespace vytrig::common::httprest {

// What Process hands back: the answer record, the error, or both.
struct ProcessResult {
  std::unique_ptr<HttpResponseBase> Response;
  std::optional<base::Error> Error;
};

class HttpHandler {
 public:
  virtual ~HttpHandler() = default;
  virtual base::Status Authenticate(HttpSessionBase& state, HttpRequestBase& request) = 0;
  virtual logger::LoggerPtr GetLogger() const = 0;
  virtual ProcessResult Process(HttpSessionBase& state, HttpRequestBase& request) = 0;
  virtual base::httpserver::Response ServeHTTP(const base::httpserver::Request& request) = 0;
  virtual base::Status Validate(HttpSessionBase& state, HttpRequestBase& request) = 0;
};

struct HandlerOptions {
  logger::LoggerPtr Logger;      // absent: the default logger
  bool ExposeInternals = false;  // unexpected failures show their text and stack
  std::string Secret;            // empty: no check
  bool CORSEnabled = false;
  // Makers of the fresh per-request records; absent: the plain base records.
  std::function<std::unique_ptr<HttpSessionBase>()> BlankSession;
  std::function<std::unique_ptr<HttpRequestBase>()> BlankRequest;
};

class HttpHandlerBase : public HttpHandler {
 public:
  explicit HttpHandlerBase(HandlerOptions options) : options_(std::move(options)) {}

  // Exact comparison with the configured secret, in constant time.
  base::Status Authenticate(HttpSessionBase& state, HttpRequestBase& request) override;
  logger::LoggerPtr GetLogger() const override;
  ProcessResult Process(HttpSessionBase&, HttpRequestBase&) override { return {}; }
  base::httpserver::Response ServeHTTP(const base::httpserver::Request& request) override;
  base::Status Validate(HttpSessionBase&, HttpRequestBase&) override { return {}; }

  const HandlerOptions& Options() const { return options_; }

 private:
  HandlerOptions options_;
};

// Compares two texts without revealing through timing where they differ.
bool SecretsEqual(const std::string& a, const std::string& b);

}  // namespace vytrig::common::httprest
