#include "kez-sdk/kez/corehandlers/handlers.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "kez-sdk/kez/body.h"
#include "kez-sdk/kez/credentials/credentials.h"
#include "kez-sdk/kez/request/request.h"
#include "kez-sdk/kez/request/validation.h"
#include "kez-sdk/kez/transport/curl_client.h"
#include "kez-sdk/kez/transport/errors.h"

namespace kez::corehandlers {
namespace {

using request::Request;

kezerr::Err Canceled(const platform::Context& ctx) {
  return kezerr::New("RequestCanceled", "request context canceled", ctx.Err());
}

void ValidateEndpoint(Request& r) {
  if (r.ClientInfo.SigningRegion.empty() && StringValue(r.Config.Region).empty()) {
    r.Error = ErrMissingRegion();
  } else if (r.ClientInfo.Endpoint.empty()) {
    r.Error = ErrMissingEndpoint();
  }
}

void ValidateParameters(Request& r) {
  if (!r.ParamsFilled()) return;
  if (auto* v = dynamic_cast<const request::Validator*>(r.Params.get())) {
    if (auto err = v->Validate()) r.Error = err;
  }
}

void AddExecEnv(Request& r) {
  const char* env = std::getenv("KEZ_EXECUTION_ENV");
  if (env && *env) request::AddToUserAgent(r, std::string("exec-env/") + env);
}

void BuildContentLength(Request& r) {
  int64_t length = 0;
  if (auto slen = r.HTTPRequest->Headers.Get("Content-Length"); !slen.empty()) {
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(slen.c_str(), &end, 10);
    // Text that is not a number counts as 0; out of range as the limit.
    bool whole = end && *end == '\0' && end != slen.c_str() && !std::isspace(static_cast<unsigned char>(slen[0]));
    length = whole ? v : 0;
  } else if (r.Body) {
    auto [n, err] = SeekerLen(r.Body.get());
    if (err) {
      r.Error = kezerr::New("SerializationError", "failed to get request body's length", err);
      return;
    }
    length = n;
  }
  if (length > 0) {
    r.HTTPRequest->ContentLength = length;
    r.HTTPRequest->Headers.Set("Content-Length", std::to_string(length));
  } else {
    r.HTTPRequest->ContentLength = 0;
    r.HTTPRequest->Headers.Del("Content-Length");
  }
}

void ValidateReqSig(Request& r) {
  if (r.Config.Credentials == credentials::AnonymousCredentials()) return;
  auto signed_at = r.LastSignedAt != platform::WallTime{} ? r.LastSignedAt : r.Time;
  if (signed_at + std::chrono::minutes(5) > platform::Now()) return;
  static constexpr char kLine[] = "request expired, resigning\n";
  [[maybe_unused]] auto n = ::write(STDOUT_FILENO, kLine, sizeof kLine - 1);
  r.Sign();
}

bool StartsWithStatus(const std::string& s) {
  return s.size() >= 3 && std::isdigit(static_cast<unsigned char>(s[0])) &&
         std::isdigit(static_cast<unsigned char>(s[1])) && std::isdigit(static_cast<unsigned char>(s[2]));
}

void HandleSendError(Request& r, const kezerr::Err& err) {
  if (r.HTTPResponse && r.HTTPResponse->Body) {
    if (auto* c = platform::AsCloser(r.HTTPResponse->Body.get())) c->Close();
  }
  if (auto* u = kezerr::As<transport::URLError>(err); u && u->Err() && StartsWithStatus(u->Err()->What())) {
    int code = std::atoi(u->Err()->What().substr(0, 3).c_str());
    r.HTTPResponse = transport::EmptyResponse(code, transport::StatusText(code));
    return;
  }
  if (!r.HTTPResponse) r.HTTPResponse = transport::EmptyResponse(0, "");
  r.Error = kezerr::New("RequestError", "send request failed", err);
  auto ctx = r.Context();
  if (ctx.Done()) {
    r.Error = Canceled(ctx);
    r.Retryable = false;
  }
}

void Send(Request& r) {
  const auto& client = r.Config.HTTPClient ? r.Config.HTTPClient : transport::DefaultClient();
  auto& http = *r.HTTPRequest;
  // The empty-body marker is sent as no body at all, and put back after.
  const bool no_body = http.Body == transport::NoBody();
  if (no_body) http.Body = nullptr;
  auto [resp, err] = client->Do(http, !r.DisableFollowRedirects);
  if (no_body) http.Body = transport::NoBody();
  r.HTTPResponse = std::move(resp);
  if (err) HandleSendError(r, err);
}

void ValidateResponse(Request& r) {
  if (r.HTTPResponse->StatusCode == 0 || r.HTTPResponse->StatusCode >= 300) {
    r.Error = kezerr::New("UnknownError", "unknown error", r.Error);
  }
}

void AfterRetry(Request& r) {
  if (!r.Retryable.has_value() || BoolValue(r.Config.EnforceShouldRetryCheck)) r.Retryable = r.ShouldRetry();
  if (!r.WillRetry()) return;
  r.RetryDelay = r.RetryRules();
  if (r.Config.SleepDelay) {
    r.Config.SleepDelay(r.RetryDelay);
  } else {
    auto ctx = r.Context();
    if (SleepWithContext(ctx, r.RetryDelay)) {
      r.Error = Canceled(ctx);
      r.Retryable = false;
      return;
    }
  }
  if (r.IsErrorExpired() && r.Config.Credentials) r.Config.Credentials->Expire();
  r.RetryCount++;
  r.Error = nullptr;
}

}  // namespace

const request::NamedHandler& ValidateEndpointHandler() {
  static const request::NamedHandler h{"core.ValidateEndpointHandler", ValidateEndpoint};
  return h;
}
const request::NamedHandler& ValidateParametersHandler() {
  static const request::NamedHandler h{"core.ValidateParametersHandler", ValidateParameters};
  return h;
}
const request::NamedHandler& SDKVersionUserAgentHandler() {
  static const request::NamedHandler h{
      "core.SDKVersionUserAgentHandler",
      request::MakeAddToUserAgentHandler(kSDKName, kSDKVersion, {std::string("gcc") + __VERSION__, "linux", "amd64"})};
  return h;
}
const request::NamedHandler& AddHostExecEnvUserAgentHander() {
  static const request::NamedHandler h{"core.AddHostExecEnvUserAgentHander", AddExecEnv};
  return h;
}
const request::NamedHandler& BuildContentLengthHandler() {
  static const request::NamedHandler h{"core.BuildContentLengthHandler", BuildContentLength};
  return h;
}
const request::NamedHandler& ValidateReqSigHandler() {
  static const request::NamedHandler h{"core.ValidateReqSigHandler", ValidateReqSig};
  return h;
}
const request::NamedHandler& SendHandler() {
  static const request::NamedHandler h{"core.SendHandler", Send};
  return h;
}
const request::NamedHandler& ValidateResponseHandler() {
  static const request::NamedHandler h{"core.ValidateResponseHandler", ValidateResponse};
  return h;
}
const request::NamedHandler& AfterRetryHandler() {
  static const request::NamedHandler h{"core.AfterRetryHandler", AfterRetry};
  return h;
}

}  // namespace kez::corehandlers
