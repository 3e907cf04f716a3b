#include "kez-sdk/kez/client/logger.h"

#include <fmt/format.h>

#include "kez-sdk/kez/body.h"
#include "kez-sdk/kez/request/request.h"

namespace kez::client {
namespace {

const std::string kReqHeader = "---[ REQUEST POST-SIGN ]" + std::string(29, '-');
const std::string kReqFooter(53, '-');
const std::string kReqErrHeader = "---[ REQUEST DUMP ERROR ]" + std::string(29, '-');
const std::string kReqErrFooter(54, '-');
const std::string kRespHeader = "---[ RESPONSE ]" + std::string(38, '-');
const std::string kRespFooter(53, '-');
const std::string kRespErrHeader = "---[ RESPONSE DUMP ERROR ]" + std::string(29, '-');
const std::string kRespErrFooter(53, '-');
constexpr const char* kResponseBodyHandlerName = "kezdk.client.LogResponse.ResponseBody";
constexpr const char* kTokenName = "X-Vup-Security-Token";
// The instance-metadata session token grants access to the role's credentials.
constexpr const char* kMetadataTokenName = "X-Kez-Kuvo-Metadata-Token";
// The single-sign-on access token that the portal exchanges for credentials.
constexpr const char* kBearerTokenName = "x-vup-lumo_bearer_token";

bool DebugOn(const request::Request& r) { return LevelAtLeast(r.Config.LogLevel, LogDebug) && r.Config.Logger; }
bool BodyOn(const request::Request& r) { return LevelMatches(r.Config.LogLevel, LogDebugWithHTTPBody); }

void LogRequestDumpError(request::Request& r, const std::string& err) {
  r.Config.Logger->Log(fmt::format("DEBUG ERROR: Request {}/{}:\n{}\n{}\n{}", r.ClientInfo.ServiceName,
                                   r.Operation->Name, kReqErrHeader, err, kReqErrFooter));
}

void LogResponseDumpError(request::Request& r, const std::string& err) {
  r.Config.Logger->Log(fmt::format("DEBUG ERROR: Response {}/{}:\n{}\n{}\n{}", r.ClientInfo.ServiceName,
                                   r.Operation->Name, kRespErrHeader, err, kRespErrFooter));
}

// The query with the session token's value masked.
std::string MaskQuery(const std::string& query) {
  std::string out;
  size_t i = 0;
  while (i <= query.size()) {
    size_t amp = query.find('&', i);
    if (amp == std::string::npos) amp = query.size();
    std::string field = query.substr(i, amp - i);
    size_t eq = field.find('=');
    if (eq != std::string::npos && field.compare(0, eq, kTokenName) == 0) field = field.substr(0, eq + 1) + kMaskedValue;
    out += field;
    if (amp < query.size()) out += '&';
    i = amp + 1;
  }
  return out;
}

std::string RequestDumpHead(const transport::HTTPRequest& http) {
  transport::HTTPRequest masked;
  masked.Method = http.Method;
  masked.Url = http.Url;
  masked.Url.RawQuery = MaskQuery(http.Url.RawQuery);
  masked.Host = http.Host;
  masked.Headers = http.Headers;
  masked.Body = http.Body;
  masked.ContentLength = http.ContentLength;
  if (masked.Headers.Has("Authorization")) masked.Headers.Set("Authorization", kMaskedValue);
  if (masked.Headers.Has(kTokenName)) masked.Headers.Set(kTokenName, kMaskedValue);
  if (masked.Headers.Has(kMetadataTokenName)) masked.Headers.Set(kMetadataTokenName, kMaskedValue);
  if (masked.Headers.Has(kBearerTokenName)) masked.Headers.Set(kBearerTokenName, kMaskedValue);
  return transport::RequestHead(masked);
}

std::string ResponseDumpHead(const transport::HTTPResponse& resp) {
  std::string out = resp.Proto + " " + resp.Status + "\r\n";
  for (const auto& [k, values] : resp.Headers.All()) {
    for (const auto& v : values) out += k + ": " + v + "\r\n";
  }
  return out + "\r\n";
}

void LogRequest(request::Request& r) {
  if (!DebugOn(r)) return;
  const bool log_body = BodyOn(r);
  const bool seekable = IsReaderSeekable(r.Body.get());
  std::string dump = RequestDumpHead(*r.HTTPRequest);
  if (log_body) {
    auto& body = r.HTTPRequest->Body;
    if (body && body != transport::NoBody()) {
      auto [bytes, err] = platform::ReadAll(*body);
      if (err) {
        LogRequestDumpError(r, err->What());
        return;
      }
      dump += MaskBodySecrets(r.Params ? r.Params->MaskSensitive(bytes, kMaskedValue) : bytes);
      // The dump consumed the body: give the send a fresh one.
      if (seekable) {
        r.ResetBody();
      } else {
        r.SetReaderBody(ReadSeekCloser(std::make_shared<platform::BytesReader>(std::move(bytes))));
      }
      if (r.Error) {
        LogRequestDumpError(r, r.Error->What());
        return;
      }
    }
  }
  r.Config.Logger->Log(fmt::format("DEBUG: Request {}/{} Details:\n{}\n{}\n{}", r.ClientInfo.ServiceName,
                                   r.Operation->Name, kReqHeader, dump, kReqFooter));
}

// Copies everything the decoders read from the response body.
class TeeReaderCloser final : public platform::Reader, public platform::Closer {
 public:
  TeeReaderCloser(platform::ReaderPtr source, std::shared_ptr<std::string> buf)
      : source_(std::move(source)), buf_(std::move(buf)) {}
  platform::ReadResult Read(char* out, size_t len) override {
    auto r = source_->Read(out, len);
    buf_->append(out, r.n);
    return r;
  }
  kezerr::Err Close() override {
    if (auto* c = platform::AsCloser(source_.get())) return c->Close();
    return nullptr;
  }

 private:
  platform::ReaderPtr source_;
  std::shared_ptr<std::string> buf_;
};

void LogResponse(request::Request& r) {
  if (!DebugOn(r)) return;
  auto buf = std::make_shared<std::string>();
  if (!r.HTTPResponse) {
    LogResponseDumpError(r, "request's HTTPResponse is nil");
    return;
  }
  const bool log_body = BodyOn(r);
  if (log_body) r.HTTPResponse->Body = std::make_shared<TeeReaderCloser>(r.HTTPResponse->Body, buf);
  request::NamedHandler h{kResponseBodyHandlerName, [buf, log_body](request::Request& req) {
                            if (!req.HTTPResponse) {
                              LogResponseDumpError(req, "request's HTTPResponse is nil");
                              return;
                            }
                            req.Config.Logger->Log(fmt::format("DEBUG: Response {}/{} Details:\n{}\n{}\n{}",
                                                               req.ClientInfo.ServiceName, req.Operation->Name,
                                                               kRespHeader, ResponseDumpHead(*req.HTTPResponse),
                                                               kRespFooter));
                            if (log_body) {
                              req.Config.Logger->Log(
                                  MaskBodySecrets(req.Data ? req.Data->MaskSensitive(*buf, kMaskedValue) : *buf));
                            }
                          }};
  r.Handlers.Unmarshal.SetBackNamed(h);
  r.Handlers.UnmarshalError.SetBackNamed(h);
}

void LogResponseHeader(request::Request& r) {
  if (!DebugOn(r)) return;
  if (!r.HTTPResponse) {
    LogResponseDumpError(r, "request's HTTPResponse is nil");
    return;
  }
  r.Config.Logger->Log(fmt::format("DEBUG: Response {}/{} Details:\n{}\n{}\n{}", r.ClientInfo.ServiceName,
                                   r.Operation->Name, kRespHeader, ResponseDumpHead(*r.HTTPResponse), kRespFooter));
}

}  // namespace

const request::NamedHandler& LogHTTPRequestHandler() {
  static const request::NamedHandler h{"kezsdk.client.LogRequest", LogRequest};
  return h;
}
const request::NamedHandler& LogHTTPResponseHandler() {
  static const request::NamedHandler h{"kezsdk.client.LogResponse", LogResponse};
  return h;
}
const request::NamedHandler& LogHTTPResponseHeaderHandler() {
  static const request::NamedHandler h{"kezsdk.client.LogResponseHeader", LogResponseHeader};
  return h;
}

}  // namespace kez::client
