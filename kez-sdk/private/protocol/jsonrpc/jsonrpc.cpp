#include "kez-sdk/private/protocol/jsonrpc/jsonrpc.h"

#include "kez-sdk/private/protocol/json/jsonutil/jsonutil.h"
#include "kez-sdk/private/protocol/rest/rest.h"

namespace kez::protocol::jsonrpc {

namespace sh = shape;

namespace {

std::vector<std::string> SplitAll(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t p = s.find(sep, start);
    out.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) return out;
    start = p + 1;
  }
}

}  // namespace

void Build(request::Request& r) {
  std::string body = "{}";
  if (auto* in = dynamic_cast<const sh::Record*>(r.Params.get())) {
    auto b = jsonutil::BuildJSON(*in);
    if (!b) {
      r.Error = kezerr::New("SerializationError", "failed encoding JSON RPC request", kezerr::Plain(b.error().What()));
      return;
    }
    body = std::move(*b);
  }
  r.SetBufferBody(std::move(body));
  if (!r.ClientInfo.TargetPrefix.empty()) {
    r.HTTPRequest->Headers.Add("X-Vup-Target", r.ClientInfo.TargetPrefix + "." + r.Operation->Name);
  }
  if (!r.HTTPRequest->Headers.Has("Content-Type") && !r.ClientInfo.JSONVersion.empty()) {
    r.HTTPRequest->Headers.Set("Content-Type", "application/x-vup-json-" + r.ClientInfo.JSONVersion);
  }
}

void Unmarshal(request::Request& r) {
  if (!r.HTTPResponse) return;
  auto& body = r.HTTPResponse->Body;
  if (auto* out = dynamic_cast<sh::Record*>(r.Data.get())) {
    auto [bytes, err] = platform::ReadAll(*body);
    kezerr::Err failure = err;
    if (!failure) {
      if (auto st = jsonutil::UnmarshalJSON(*out, bytes); !st) failure = kezerr::Plain(st.error().What());
    }
    if (failure) {
      r.Error = kezerr::NewRequestFailure(kezerr::New("SerializationError", "failed decoding JSON RPC response", failure),
                                          r.HTTPResponse->StatusCode, r.RequestID);
    }
  }
  if (auto* c = platform::AsCloser(body.get())) c->Close();
}

void UnmarshalMeta(request::Request& r) { rest::UnmarshalMeta(r); }

const request::NamedHandler& BuildHandler() {
  static const request::NamedHandler h{"kezsdk.jsonrpc.Build", Build};
  return h;
}
const request::NamedHandler& UnmarshalHandler() {
  static const request::NamedHandler h{"kezsdk.jsonrpc.Unmarshal", Unmarshal};
  return h;
}
const request::NamedHandler& UnmarshalMetaHandler() {
  static const request::NamedHandler h{"kezsdk.jsonrpc.UnmarshalMeta", UnmarshalMeta};
  return h;
}

sh::ErrorUnmarshaler NewUnmarshalTypedError(const sh::ExceptionTable& exceptions,
                                            const QueryExceptionTable& query_exceptions) {
  return [exceptions, query_exceptions](transport::HTTPResponse& resp,
                                        const sh::ResponseMetadata& meta) -> std::pair<kezerr::Err, kezerr::Err> {
    auto [bytes, rerr] = platform::ReadAll(*resp.Body);
    if (rerr) return {nullptr, rerr};
    auto [env, failure] = jsonutil::UnmarshalJSONError(bytes, "__type", "message");
    if (failure) return {nullptr, failure};
    std::string code = env.Code.value_or("");
    if (auto hash = code.find('#'); hash != std::string::npos) code = code.substr(hash + 1);
    std::string message = env.Message.value_or("");
    std::vector<std::string> parts;
    if (std::string q = resp.Headers.Get("x-vupn-query-error"); !q.empty() && !query_exceptions.empty()) {
      parts = SplitAll(q, ';');
    }
    if (auto it = exceptions.find(code); it != exceptions.end()) {
      kezerr::Err made;
      std::shared_ptr<sh::Record> rec;
      auto qit = query_exceptions.find(code);
      if (parts.size() == 2 && qit != query_exceptions.end()) {
        made = qit->second(meta, parts[0]);
      } else {
        auto e = sh::NewException(*it->second, meta);
        made = e;
      }
      if (auto* r = dynamic_cast<sh::Record*>(const_cast<kezerr::ErrorValue*>(made.get()))) {
        if (auto st = jsonutil::UnmarshalJSONCaseInsensitive(*r, bytes); !st) {
          return {nullptr, kezerr::Plain(st.error().What())};
        }
      }
      return {made, nullptr};
    }
    if (parts.size() == 2) code = parts[0];
    return {kezerr::NewRequestFailure(kezerr::New(code, message, nullptr), static_cast<int>(meta.StatusCode.value_or(0)),
                                      meta.RequestID.value_or("")),
            nullptr};
  };
}

}  // namespace kez::protocol::jsonrpc
