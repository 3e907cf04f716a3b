// Construction of the metadata client: its HTTP client and retry count,
// endpoint, client base and the request steps of the token protocol.
#include <cstdlib>

#include "base/strings/strings.h"
#include "kez-sdk/kez/body.h"
#include "kez-sdk/kez/client/logger.h"
#include "kez-sdk/kez/corehandlers/handlers.h"
#include "kez-sdk/kez/kuvometadata/kuvometadata.h"
#include "kez-sdk/kez/kuvometadata/token_provider.h"
#include "kez-sdk/kez/platform/io.h"
#include "kez-sdk/kez/transport/curl_client.h"

namespace kez::kuvometadata {
namespace {

constexpr std::chrono::seconds kDefaultTokenTTL{21600};
constexpr std::chrono::milliseconds kOverrideTimeout{1000};
constexpr int kOverrideMaxRetries = 2;

// An HTTP client the caller did not set up in any way.
bool Unconfigured(const transport::HTTPClientPtr& c) {
  if (!c) return true;
  auto curl = std::dynamic_pointer_cast<transport::CurlClient>(c);
  return curl && curl->IsDefault();
}

// The endpoint without its path: request paths always start at "/latest".
std::string WithoutPath(const std::string& endpoint) {
  auto [url, err] = transport::ParseURL(endpoint);
  if (err) return endpoint;
  url.Path.clear();
  return url.String();
}

bool AccessDisabled() {
  const char* v = std::getenv(kDisabledEnvVar);
  return v && base::strings::AsciiLower(v) == "true";
}

void UnmarshalError(request::Request& r) {
  auto [bytes, err] = platform::ReadAll(*r.HTTPResponse->Body);
  if (auto* c = platform::AsCloser(r.HTTPResponse->Body.get())) c->Close();
  const int status = r.HTTPResponse->StatusCode;
  if (err) {
    r.Error = kezerr::NewRequestFailure(
        kezerr::New("SerializationError", "unable to unmarshal Kuvo metadata error response", err), status,
        r.RequestID);
    return;
  }
  r.Error = kezerr::NewRequestFailure(
      kezerr::New("KuvoMetadataError", "failed to make KuvoMetadata request\n" + bytes, nullptr), status,
      r.RequestID);
}

void ValidateEndpoint(request::Request& r) {
  if (r.ClientInfo.Endpoint.empty()) r.Error = ErrMissingEndpoint();
}

// Stands in for the send step while the client is switched off.
void RefuseSend(request::Request& r) {
  r.HTTPResponse = transport::EmptyResponse(0, "");
  r.Error = kezerr::New("RequestCanceled", "Kuvo IMDS access disabled via KEZ_KUVO_METADATA_DISABLED env var", nullptr);
}

}  // namespace

std::shared_ptr<KuvoMetadata> NewClient(kez::Config cfg, const request::Handlers& handlers,
                                        const std::string& endpoint, const std::string& /*signingRegion*/,
                                        const std::vector<client::Option>& options) {
  if (!BoolValue(cfg.KuvoMetadataDisableTimeoutOverride) && Unconfigured(cfg.HTTPClient)) {
    cfg.WithHTTPClient(std::make_shared<transport::CurlClient>(transport::CurlClientOptions{.Timeout = kOverrideTimeout}))
        .WithMaxRetries(kOverrideMaxRetries);
  }

  client::metadata::ClientInfo info;
  info.ServiceName = ServiceName;
  info.ServiceID = ServiceID;
  info.APIVersion = "latest";
  info.Endpoint = WithoutPath(endpoint);

  auto md = std::make_shared<KuvoMetadata>();
  md->Client = client::New(std::move(cfg), std::move(info), handlers);
  client::Client& c = *md->Client;
  // Token and role-credential bodies are secrets: dump response heads only.
  c.Handlers.Send.Swap(client::LogHTTPResponseHandler().Name, client::LogHTTPResponseHeaderHandler());

  const bool disabled = AccessDisabled();
  auto tp = std::make_shared<detail::TokenProvider>(md->Client, kDefaultTokenTTL, disabled);
  c.Handlers.Sign.PushBackNamed({detail::kFetchTokenHandlerName, [tp](request::Request& r) { tp->FetchToken(r); }});
  c.Handlers.Complete.PushBackNamed(
      {detail::kEnableTokenProviderHandlerName, [tp](request::Request& r) { tp->EnableTokenProvider(r); }});
  c.Handlers.Unmarshal.PushBackNamed(detail::UnmarshalMetadataHandler());
  c.Handlers.UnmarshalError.PushBack(UnmarshalError);
  c.Handlers.Validate.Clear();
  c.Handlers.Validate.PushBack(ValidateEndpoint);

  if (disabled) c.Handlers.Send.SwapNamed({corehandlers::SendHandler().Name, RefuseSend});

  for (const auto& o : options) o(c);
  return md;
}

}  // namespace kez::kuvometadata
