#include "kez-sdk/kez/credentials/endpointcreds/provider.h"

#include "kez-sdk/kez/body.h"
#include "kez-sdk/kez/client/logger.h"
#include "kez-sdk/kez/credentials/document.h"
#include "kez-sdk/kez/platform/io.h"
#include "kez-sdk/private/protocol/json/jsonutil/jsonutil.h"

namespace kez::credentials::endpointcreds {
namespace {

struct CredentialsOutput final : request::Shape {
  std::optional<platform::WallTime> Expiration;
  std::string AccessKeyID;
  std::string SecretAccessKey;
  std::string Token;
};

base::Status Decode(const std::string& text, CredentialsOutput& out) {
  return DecodeObject(text, DocumentExtent::FirstValue, [&](base::jsonio::Reader& r, const nlohmann::json& j) {
    ReadTime(r, j, "Expiration", out.Expiration);
    r.Text(j, "AccessKeyID", out.AccessKeyID);
    r.Text(j, "SecretAccessKey", out.SecretAccessKey);
    r.Text(j, "Token", out.Token);
  });
}

void CloseBody(const request::Request& r) {
  if (auto* c = platform::AsCloser(r.HTTPResponse->Body.get())) c->Close();
}

void Unmarshal(request::Request& r) {
  auto [bytes, err] = platform::ReadAll(*r.HTTPResponse->Body);
  CloseBody(r);
  auto* out = dynamic_cast<CredentialsOutput*>(r.Data.get());
  if (!err && out) {
    if (auto st = Decode(bytes, *out); !st) err = kezerr::Plain(st.error().What());
  }
  if (err) r.Error = kezerr::New("SerializationError", "failed to decode endpoint credentials", err);
}

void UnmarshalError(request::Request& r) {
  auto [bytes, rerr] = platform::ReadAll(*r.HTTPResponse->Body);
  CloseBody(r);
  kezerr::Err failure = rerr;
  protocol::jsonutil::ErrorEnvelope env;
  if (!failure) std::tie(env, failure) = protocol::jsonutil::UnmarshalJSONError(bytes, "code", "message");
  if (failure) {
    r.Error = kezerr::NewRequestFailure(kezerr::New("SerializationError", "failed to decode error message", failure),
                                        r.HTTPResponse->StatusCode, r.RequestID);
    return;
  }
  r.Error = kezerr::New(env.Code.value_or(""), env.Message.value_or(""), nullptr);
}

void ValidateEndpoint(request::Request& r) {
  if (r.ClientInfo.Endpoint.empty()) r.Error = ErrMissingEndpoint();
}

}  // namespace

std::shared_ptr<Provider> NewProviderClient(kez::Config cfg, const request::Handlers& handlers,
                                            const std::string& endpoint,
                                            const std::vector<std::function<void(Provider&)>>& options) {
  client::metadata::ClientInfo info;
  info.ServiceName = "CredentialsEndpoint";
  info.Endpoint = endpoint;

  auto p = std::make_shared<Provider>();
  p->Client = client::New(std::move(cfg), std::move(info), handlers);
  client::Client& c = *p->Client;
  // The answer holds the secret key and token: dump response heads only.
  c.Handlers.Send.Swap(client::LogHTTPResponseHandler().Name, client::LogHTTPResponseHeaderHandler());
  c.Handlers.Unmarshal.PushBack(Unmarshal);
  c.Handlers.UnmarshalError.PushBack(UnmarshalError);
  c.Handlers.Validate.Clear();
  c.Handlers.Validate.PushBack(ValidateEndpoint);
  for (const auto& o : options) o(*p);
  return p;
}

RetrieveResult Provider::RetrieveWithContext(const platform::Context& ctx) {
  auto op = std::make_shared<request::Operation>();
  op->Name = "GetCredentials";
  op->HTTPMethod = "GET";
  auto out = std::make_shared<CredentialsOutput>();
  auto r = Client->NewRequest(op, nullptr, out);
  r->SetContext(ctx);
  r->HTTPRequest->Headers.Set("Accept", "application/json");
  if (!AuthorizationToken.empty()) r->HTTPRequest->Headers.Set("Authorization", AuthorizationToken);
  if (auto err = r->Send()) {
    return {Value{"", "", "", ProviderName}, kezerr::New("CredentialsEndpointError", "failed to load credentials", err)};
  }
  if (out->Expiration) {
    Expiry.SetExpiration(*out->Expiration, ExpiryWindow);
  } else {
    staticCreds_ = true;
  }
  return {Value{out->AccessKeyID, out->SecretAccessKey, out->Token, ProviderName}, nullptr};
}

}  // namespace kez::credentials::endpointcreds
