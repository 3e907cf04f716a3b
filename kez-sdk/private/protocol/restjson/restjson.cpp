#include "kez-sdk/private/protocol/restjson/restjson.h"

#include "kez-sdk/private/protocol/json/jsonutil/jsonutil.h"
#include "kez-sdk/private/protocol/jsonrpc/jsonrpc.h"
#include "kez-sdk/private/protocol/rest/rest.h"

namespace kez::protocol::restjson {

namespace sh = shape;

void Build(request::Request& r) {
  rest::Build(r);
  if (r.Error) return;
  std::string kind = rest::PayloadType(dynamic_cast<const sh::Record*>(r.Params.get()));
  if (kind == "structure" || kind.empty()) {
    if (!r.HTTPRequest->Headers.Has("Content-Type")) r.HTTPRequest->Headers.Set("Content-Type", "application/json");
    jsonrpc::Build(r);
  }
}

void Unmarshal(request::Request& r) {
  std::string kind = rest::PayloadType(dynamic_cast<const sh::Record*>(r.Data.get()));
  if (kind == "structure" || kind.empty()) {
    jsonrpc::Unmarshal(r);
  } else {
    rest::Unmarshal(r);
  }
}

void UnmarshalMeta(request::Request& r) { rest::UnmarshalMeta(r); }

const request::NamedHandler& BuildHandler() {
  static const request::NamedHandler h{"kezsdk.restjson.Build", Build};
  return h;
}
const request::NamedHandler& UnmarshalHandler() {
  static const request::NamedHandler h{"kezsdk.restjson.Unmarshal", Unmarshal};
  return h;
}
const request::NamedHandler& UnmarshalMetaHandler() {
  static const request::NamedHandler h{"kezsdk.restjson.UnmarshalMeta", UnmarshalMeta};
  return h;
}

sh::ErrorUnmarshaler NewUnmarshalTypedError(const sh::ExceptionTable& exceptions) {
  return [exceptions](transport::HTTPResponse& resp,
                      const sh::ResponseMetadata& meta) -> std::pair<kezerr::Err, kezerr::Err> {
    std::string code = resp.Headers.Get("X-Vupn-Errortype");
    std::string message = resp.Headers.Get("X-Vupn-Errormessage");
    std::string bytes;
    bool read = false;
    if (code.empty() || message.empty()) {
      auto [b, rerr] = platform::ReadAll(*resp.Body);
      if (rerr) return {nullptr, rerr};
      bytes = std::move(b);
      read = true;
      auto [env, failure] = jsonutil::UnmarshalJSONError(bytes, "code", "message");
      if (failure) return {nullptr, failure};
      if (code.empty()) code = env.Code.value_or("");
      message = env.Message.value_or("");
    }
    if (auto colon = code.find(':'); colon != std::string::npos) code = code.substr(0, colon);
    if (auto it = exceptions.find(code); it != exceptions.end()) {
      auto e = sh::NewException(*it->second, meta);
      if (!read) {
        auto [b, rerr] = platform::ReadAll(*resp.Body);
        if (rerr) return {nullptr, rerr};
        bytes = std::move(b);
      }
      if (auto st = jsonutil::UnmarshalJSONCaseInsensitive(*e, bytes); !st) return {nullptr, kezerr::Plain(st.error().What())};
      if (auto err = rest::UnmarshalResponse(resp, *e, true)) return {nullptr, err};
      return {e, nullptr};
    }
    return {kezerr::NewRequestFailure(kezerr::New(code, message, nullptr), static_cast<int>(meta.StatusCode.value_or(0)),
                                      meta.RequestID.value_or("")),
            nullptr};
  };
}

}  // namespace kez::protocol::restjson
