// Build, sign, send with retries, and presign of one request.
#include <fmt/format.h>

#include "base/strings/strings.h"
#include "kez-sdk/kez/request/request.h"

namespace kez::request {
namespace {

constexpr const char* kNotRetrying = "not retrying";

// Runs fn when the scope ends, after the function's result was taken.
template <typename Fn>
struct Finally {
  Fn fn;
  ~Finally() { fn(); }
};
template <typename Fn>
Finally(Fn) -> Finally<Fn>;

}  // namespace

void Request::DebugLogReqError(const std::string& stage, const std::string& retry, const kezerr::Err& err) const {
  if (!LevelMatches(Config.LogLevel, LogDebugWithRequestErrors) || !Config.Logger) return;
  Config.Logger->Log(fmt::format("DEBUG: {} {}/{} failed, {}, error {}", stage, ClientInfo.ServiceName,
                                 Operation->Name, retry, err ? err->What() : "<nil>"));
}

std::string Request::AttemptText() const { return fmt::format("attempt {}/{}", RetryCount, MaxRetries()); }

kezerr::Err Request::Build() {
  if (built_) return Error;
  Handlers.Validate.Run(*this);
  if (Error) {
    DebugLogReqError("Validate Request", kNotRetrying, Error);
    return Error;
  }
  Handlers.Build.Run(*this);
  if (Error) {
    DebugLogReqError("Build Request", kNotRetrying, Error);
    return Error;
  }
  built_ = true;
  return Error;
}

kezerr::Err Request::Sign() {
  Build();
  if (Error) {
    DebugLogReqError("Build Request", kNotRetrying, Error);
    return Error;
  }
  SanitizeHostForHeader(*HTTPRequest);
  Handlers.Sign.Run(*this);
  return Error;
}

kezerr::Err Request::Send() {
  Finally complete{[this] {
    if (!HTTPResponse) HTTPResponse = transport::EmptyResponse(0, "");
    Handlers.Complete.Run(*this);
  }};
  if (Error) return Error;
  for (;;) {
    Error = nullptr;
    AttemptTime = platform::Now();
    if (auto err = Sign()) {
      DebugLogReqError("Sign Request", kNotRetrying, err);
      return err;
    }
    if (!SendRequest()) return nullptr;
    Handlers.Retry.Run(*this);
    Handlers.AfterRetry.Run(*this);
    if (Error) return Error;
    if (!Retryable.value_or(false)) return nullptr;
    if (auto err = PrepareRetry()) {
      Error = err;
      return err;
    }
  }
}

kezerr::Err Request::SendRequest() {
  Finally attempt_done{[this] { Handlers.CompleteAttempt.Run(*this); }};
  Retryable.reset();
  Handlers.Send.Run(*this);
  if (Error) {
    DebugLogReqError("Send Request", AttemptText(), Error);
    return Error;
  }
  Handlers.UnmarshalMeta.Run(*this);
  Handlers.ValidateResponse.Run(*this);
  if (Error) {
    Handlers.UnmarshalError.Run(*this);
    DebugLogReqError("Validate Response", AttemptText(), Error);
    return Error;
  }
  Handlers.Unmarshal.Run(*this);
  if (Error) {
    DebugLogReqError("Unmarshal Response", AttemptText(), Error);
    return Error;
  }
  return nullptr;
}

kezerr::Err Request::PrepareRetry() {
  if (LevelMatches(Config.LogLevel, LogDebugWithRequestRetries) && Config.Logger) {
    Config.Logger->Log(
        fmt::format("DEBUG: Retrying Request {}/{}, attempt {}", ClientInfo.ServiceName, Operation->Name, RetryCount));
  }
  HTTPRequest = CopyHTTPRequest(*HTTPRequest, nullptr);
  ResetBody();
  if (Error) return kezerr::New("SerializationError", "failed to prepare body for retry", Error);
  if (HTTPResponse && HTTPResponse->Body) {
    if (auto* c = platform::AsCloser(HTTPResponse->Body.get())) c->Close();
  }
  return nullptr;
}

std::shared_ptr<transport::HTTPRequest> CopyHTTPRequest(const transport::HTTPRequest& r, platform::ReaderPtr body) {
  auto copy = std::make_shared<transport::HTTPRequest>(r);
  copy->Headers = transport::Header();
  for (const auto& [name, values] : r.Headers.All()) {
    for (const auto& v : values) copy->Headers.Add(name, v);
  }
  copy->Body = std::move(body);
  return copy;
}

void SanitizeHostForHeader(transport::HTTPRequest& r) {
  std::string host = !r.Host.empty() ? r.Host : r.Url.Host;
  std::string port;
  if (host.find(':') != std::string::npos) {
    if (auto p = host.find("]:"); p != std::string::npos) {
      port = host.substr(p + 2);
    } else if (host.find(']') == std::string::npos) {
      port = host.substr(host.find(':') + 1);
    }
  }
  if (port.empty()) return;
  std::string scheme = base::strings::AsciiLower(r.Url.Scheme);
  if (!((scheme == "http" && port == "80") || (scheme == "https" && port == "443"))) return;
  if (auto b = host.find(']'); b != std::string::npos) {
    std::string h = host.substr(0, b);
    if (!h.empty() && h[0] == '[') h.erase(0, 1);
    r.Host = h;
  } else {
    r.Host = host.substr(0, host.find(':'));
  }
}

std::unique_ptr<Request> Request::CopyForPresign() const {
  std::unique_ptr<Request> c(new Request());
  c->Config = Config;
  c->ClientInfo = ClientInfo;
  c->Handlers = Handlers.Copy();
  c->Retryer = Retryer;
  c->AttemptTime = AttemptTime;
  c->Time = Time;
  c->Operation = std::make_shared<request::Operation>(*Operation);
  c->HTTPRequest = HTTPRequest;
  c->HTTPResponse = HTTPResponse;
  c->Body = Body;
  c->BodyStart = BodyStart;
  c->Params = Params;
  c->Error = Error;
  c->Data = Data;
  c->RequestID = RequestID;
  c->RetryCount = RetryCount;
  c->Retryable = Retryable;
  c->RetryDelay = RetryDelay;
  c->NotHoist = NotHoist;
  c->SignedHeaderVals = SignedHeaderVals;
  c->LastSignedAt = LastSignedAt;
  c->DisableFollowRedirects = DisableFollowRedirects;
  c->RetryErrorCodes = RetryErrorCodes;
  c->ThrottleErrorCodes = ThrottleErrorCodes;
  c->ExpireTime = ExpireTime;
  c->streamingBody_ = streamingBody_;
  c->context_ = context_;
  c->built_ = built_;
  c->safeBody_ = safeBody_;
  return c;
}

Request::PresignResult Request::PresignImpl(std::chrono::nanoseconds expire) {
  if (expire.count() <= 0) {
    return {"", {}, kezerr::New("InvalidPresignExpireError",
                                "presigned URL requires an expire duration greater than 0", nullptr)};
  }
  ExpireTime = expire;
  if (Operation->BeforePresignFn) {
    if (auto err = Operation->BeforePresignFn(*this)) return {"", {}, err};
  }
  if (auto err = Sign()) return {"", {}, err};
  return {HTTPRequest->Url.String(), SignedHeaderVals, nullptr};
}

std::pair<std::string, kezerr::Err> Request::Presign(std::chrono::nanoseconds expire) {
  auto c = CopyForPresign();
  c->NotHoist = false;
  auto r = c->PresignImpl(expire);
  return {r.URL, r.Err};
}

Request::PresignResult Request::PresignRequest(std::chrono::nanoseconds expire) {
  return CopyForPresign()->PresignImpl(expire);
}

}  // namespace kez::request
