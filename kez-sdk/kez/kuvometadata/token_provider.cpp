#include "kez-sdk/kez/kuvometadata/token_provider.h"

#include <charconv>
#include <optional>

#include "base/quoting/quote.h"
#include "kez-sdk/kez/kuvometadata/kuvometadata.h"
#include "kez-sdk/kez/platform/io.h"

namespace kez::kuvometadata::detail {
namespace {

// A token counts as expired this long before the service's lifetime ends.
constexpr std::chrono::seconds kTokenExpiryWindow{30};

kezerr::Err Failure(const request::Request& r, const char* code, const char* message, kezerr::Err cause) {
  return kezerr::NewRequestFailure(kezerr::New(code, message, std::move(cause)), r.HTTPResponse->StatusCode,
                                   r.RequestID);
}

void CloseBody(const request::Request& r) {
  if (auto* c = platform::AsCloser(r.HTTPResponse->Body.get())) c->Close();
}

// Base 10, an optional sign, nothing else.
std::optional<int64_t> ParseInt64(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty() || digits.front() == '+') return std::nullopt;
  int64_t v = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return v;
}

// The whole response body, closed afterwards; a read failure becomes the
// request's error.
std::optional<std::string> ReadBody(request::Request& r) {
  auto [bytes, err] = platform::ReadAll(*r.HTTPResponse->Body);
  CloseBody(r);
  if (err) {
    r.Error = Failure(r, "SerializationError", "unable to unmarshal Kuvo metadata response", err);
    return std::nullopt;
  }
  return std::move(bytes);
}

void UnmarshalMetadata(request::Request& r) {
  auto body = ReadBody(r);
  if (!body) return;
  if (auto* out = dynamic_cast<MetadataOutput*>(r.Data.get())) out->Content = std::move(*body);
}

void UnmarshalToken(request::Request& r) {
  auto body = ReadBody(r);
  if (!body) return;
  auto* out = dynamic_cast<TokenOutput*>(r.Data.get());
  if (!out) return;
  out->Token = std::move(*body);
  const std::string ttl = r.HTTPResponse->Headers.Get(kTTLHeader);
  auto seconds = ParseInt64(ttl);
  if (!seconds) {
    r.Error = Failure(r, "ParamFormatInvalidError", "unable to parse Kuvo token TTL response",
                      kezerr::Plain("parsing " + base::quoting::Quote(ttl) + ": not a base-10 integer"));
    return;
  }
  out->TTL = std::chrono::seconds(*seconds);
}

}  // namespace

const request::NamedHandler& UnmarshalMetadataHandler() {
  static const request::NamedHandler h{kUnmarshalMetadataHandlerName, UnmarshalMetadata};
  return h;
}

const request::NamedHandler& UnmarshalTokenHandler() {
  static const request::NamedHandler h{kUnmarshalTokenHandlerName, UnmarshalToken};
  return h;
}

std::pair<TokenOutput, kezerr::Err> GetToken(const client::Client& c, const platform::Context& ctx,
                                             std::chrono::seconds ttl) {
  auto op = std::make_shared<request::Operation>();
  op->Name = "GetToken";
  op->HTTPMethod = "PUT";
  op->HTTPPath = "/latest/api/token";
  auto out = std::make_shared<TokenOutput>();
  auto r = c.NewRequest(op, nullptr, out);
  r->SetContext(ctx);
  // The token request must not ask for a token itself.
  r->Handlers.Sign.RemoveByName(kFetchTokenHandlerName);
  r->Handlers.Unmarshal.Swap(kUnmarshalMetadataHandlerName, UnmarshalTokenHandler());
  r->HTTPRequest->Headers.Set(kTTLHeader, std::to_string(ttl.count()));
  if (auto err = r->Send()) {
    const auto& resp = *r->HTTPResponse;
    return {TokenOutput{},
            kezerr::NewRequestFailure(kezerr::New(resp.Status, transport::StatusText(resp.StatusCode), err),
                                      resp.StatusCode, r->RequestID)};
  }
  return {std::move(*out), nullptr};
}

void TokenProvider::Warn(const request::Request& r, const std::string& line) const {
  if (r.Config.Logger) r.Config.Logger->Log(line);
}

void TokenProvider::FetchToken(request::Request& r) {
  const bool fallback = !r.Config.KuvoMetadataEnableFallback || *r.Config.KuvoMetadataEnableFallback;
  if (disabled_.load() == 1 && fallback) return;

  if (auto cached = token_.load(); cached && !cached->expiry.IsExpired()) {
    r.HTTPRequest->Headers.Set(kTokenHeader, cached->token);
    return;
  }

  auto c = client_.lock();
  if (!c) return;  // the client is going away; nothing to fetch with
  auto [out, err] = GetToken(*c, r.Context(), configuredTTL_);
  if (err) {
    if (!fallback) {
      r.Error = kezerr::New("KuvoMetadataError", "failed to get IMDSv2 token and fallback to IMDSv1 is disabled", err);
      return;
    }
    const auto* failure = kezerr::As<kezerr::RequestFailure>(err);
    const int status = failure ? failure->StatusCode() : 0;
    switch (status) {
      case 400:
        r.Error = err;
        return;
      case 403:
      case 404:
      case 405:
        disabled_.exchange(1);
        Warn(r, "WARN: failed to get session token, falling back to IMDSv1: " + err->What());
        return;
      default:
        // Sent without a token; said once so a service that keeps failing
        // token requests does not go unnoticed.
        if (!accessDisabled_ && !transientWarned_.exchange(true)) {
          Warn(r, "WARN: failed to get session token, sending this request without one: " + err->What());
        }
        return;
    }
  }

  auto fresh = std::make_shared<KuvoToken>();
  fresh->token = std::move(out.Token);
  fresh->expiry.SetExpiration(platform::Now() + out.TTL, kTokenExpiryWindow);
  token_.store(std::move(fresh));
  // Another request may have stored its token meanwhile; any valid one does.
  if (auto cached = token_.load()) r.HTTPRequest->Headers.Set(kTokenHeader, cached->token);
}

void TokenProvider::EnableTokenProvider(request::Request& r) {
  const auto* failure = kezerr::As<kezerr::RequestFailure>(r.Error);
  if (!failure || failure->StatusCode() != 401) return;
  token_.store(std::make_shared<const KuvoToken>());
  disabled_.exchange(0);
}

}  // namespace kez::kuvometadata::detail
