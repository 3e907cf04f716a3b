#include "kez-sdk/kez/signer/v4/request_handler.h"

#include <memory>
#include <utility>

#include "kez-sdk/kez/body.h"
#include "kez-sdk/kez/credentials/credentials.h"
#include "kez-sdk/kez/platform/clock.h"

namespace kez::signer::v4 {
namespace {

// The request's body wrapper seen as the signer's body.
class ReaderBody final : public Body {
 public:
  explicit ReaderBody(platform::ReaderPtr r) : r_(std::move(r)) {}
  base::Result<size_t> Read(std::span<char> buf) override {
    auto res = r_->Read(buf.data(), buf.size());
    if (res.err && res.n == 0) return base::Fail(res.err->What());
    return res.n;
  }
  bool Seekable() const override { return IsReaderSeekable(r_.get()); }
  base::Result<int64_t> Seek(int64_t offset, Whence whence) override {
    auto* s = platform::AsSeeker(r_.get());
    if (s == nullptr) return base::Fail("body cannot seek");
    platform::Whence w = whence == Whence::Begin     ? platform::Whence::Start
                         : whence == Whence::Current ? platform::Whence::Current
                                                     : platform::Whence::End;
    auto res = s->Seek(offset, w);
    if (res.err) return base::Fail(res.err->What());
    return res.pos;
  }
  std::string TypeName() const override { return "*request.offsetReader"; }

 private:
  platform::ReaderPtr r_;
};

HttpRequest ToSignerView(const transport::HTTPRequest& in) {
  HttpRequest out;
  out.method = in.Method;
  out.url.scheme = in.Url.Scheme;
  out.url.host = in.Url.Host;
  out.url.path = in.Url.Path;
  out.url.raw_query = in.Url.RawQuery;
  out.host = in.Host;
  out.header = in.Headers.All();
  out.content_length = in.ContentLength;
  return out;
}

// Signing rewrites the query, the host override and the headers.
void CopyBack(const HttpRequest& view, transport::HTTPRequest& out) {
  out.Url.RawQuery = view.url.raw_query;
  out.Host = view.host;
  transport::Header h;
  for (const auto& [name, values] : view.header)
    for (const auto& v : values) h.Add(name, v);
  out.Headers = std::move(h);
}

}  // namespace

void SignRequestWithCurrentTime(request::Request& r, const std::function<TimePoint()>& clock,
                                const std::vector<Option>& options) {
  const auto& creds = r.Config.Credentials;
  SdkSignInput in;
  in.anonymous_credentials = creds == credentials::AnonymousCredentials();
  if (in.anonymous_credentials) return;

  // The cache's coded error reaches the request unchanged, not as text.
  auto cred_err = std::make_shared<kezerr::Err>();
  if (creds && r.HTTPRequest) {
    in.Credentials = [creds, ctx = r.HTTPRequest->Ctx, cred_err]() -> base::Result<CredentialsValue> {
      auto [v, err] = creds->GetWithContext(ctx);
      if (err) {
        *cred_err = err;
        return base::Fail(err->What());
      }
      return CredentialsValue{v.AccessKeyID, v.SecretAccessKey, v.SessionToken, v.ProviderName};
    };
  }
  in.signing_region = r.ClientInfo.SigningRegion;
  in.region = StringValue(r.Config.Region);
  in.signing_name = r.ClientInfo.SigningName;
  in.service_name = r.ClientInfo.ServiceName;
  in.log_signing = LevelMatches(r.Config.LogLevel, LogDebugWithSigning);
  if (auto logger = r.Config.Logger) in.logger = [logger](const std::string& text) { logger->Log(text); };
  in.not_hoist = r.NotHoist;
  in.expire_time = r.ExpireTime;

  HttpRequest view;
  if (r.HTTPRequest) {
    view = ToSignerView(*r.HTTPRequest);
    in.http = &view;
  }
  if (auto body = r.GetBody()) in.body = std::make_shared<ReaderBody>(body);

  SdkSignOutcome out = SignSDKRequestWithCurrentTime(in, clock, options);
  if (r.HTTPRequest) CopyBack(view, *r.HTTPRequest);
  if (out.error) {
    r.Error = *cred_err ? *cred_err : kezerr::Plain(out.error->What());
    r.SignedHeaderVals = transport::Header();
    return;
  }
  transport::Header signed_vals;
  for (const auto& [name, values] : out.SignedHeaderVals)
    for (const auto& v : values) signed_vals.Add(name, v);
  r.SignedHeaderVals = std::move(signed_vals);
  if (out.last_signed_at) r.LastSignedAt = *out.last_signed_at;
}

void SignRequest(request::Request& r) {
  SignRequestWithCurrentTime(r, [] { return platform::Now(); });
}

request::NamedHandler BuildNamedHandler(const std::string& name, std::vector<Option> options) {
  return {name, [options = std::move(options)](request::Request& r) {
            SignRequestWithCurrentTime(r, [] { return platform::Now(); }, options);
          }};
}

const request::NamedHandler& SignRequestHandler() {
  static const request::NamedHandler h{kSignRequestHandlerName, [](request::Request& r) { SignRequest(r); }};
  return h;
}

}  // namespace kez::signer::v4
