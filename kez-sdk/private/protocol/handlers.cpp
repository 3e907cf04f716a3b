#include "kez-sdk/private/protocol/handlers.h"

#include "kez-sdk/kez/request/validation.h"
#include "kez-sdk/private/protocol/host.h"

namespace kez::protocol {

namespace {

void ValidateHost(request::Request& r) {
  auto bad = ValidateEndpointHost(r.Operation ? r.Operation->Name : "", r.HTTPRequest->Url.Host);
  if (!bad) return;
  auto errs = std::make_shared<request::ErrInvalidParams>(bad->context);
  for (auto& e : bad->errors) {
    switch (e.kind) {
      case HostParamError::Kind::Format: errs->Add(request::NewErrParamFormat(e.field, e.format, e.value)); break;
      case HostParamError::Kind::MinLen: errs->Add(request::NewErrParamMinLen(e.field, e.limit)); break;
      case HostParamError::Kind::MaxLen: errs->Add(request::NewErrParamMaxLen(e.field, e.limit, e.value)); break;
    }
  }
  r.Error = errs;
}

// The payload as a response body: closing it leaves the stream open for
// the messages after it.
class Unclosable final : public platform::Reader {
 public:
  explicit Unclosable(platform::ReaderPtr r) : r_(std::move(r)) {}
  platform::ReadResult Read(char* buf, size_t len) override { return r_->Read(buf, len); }

 private:
  platform::ReaderPtr r_;
};

}  // namespace

const request::NamedHandler& ValidateEndpointHostHandler() {
  static const request::NamedHandler h{"kezsdk.protocol.ValidateEndpointHostHandler", ValidateHost};
  return h;
}

void HostPrefixBuilder::Build(request::Request& r) const {
  if (BoolValue(r.Config.DisableEndpointHostPrefix)) return;
  std::string prefix = Prefix;
  if (LabelsFn) {
    for (auto& [name, value] : LabelsFn()) {
      std::string label = "{" + name + "}";
      for (size_t at = prefix.find(label); at != std::string::npos; at = prefix.find(label, at + value.size())) {
        prefix.replace(at, label.size(), value);
      }
    }
  }
  r.HTTPRequest->Url.Host = prefix + r.HTTPRequest->Url.Host;
  if (!r.HTTPRequest->Host.empty()) r.HTTPRequest->Host = prefix + r.HTTPRequest->Host;
}

request::NamedHandler NewHostPrefixHandler(std::string prefix,
                                           std::function<std::map<std::string, std::string>()> labels_fn) {
  HostPrefixBuilder b{std::move(prefix), std::move(labels_fn)};
  return {"kezsdk.endpoint.HostPrefixHandler", [b = std::move(b)](request::Request& r) { b.Build(r); }};
}

kezerr::Err HandlerPayloadUnmarshal::UnmarshalPayload(platform::ReaderPtr payload, request::ShapePtr target) {
  auto r = request::New(kez::Config{}, client::metadata::ClientInfo{}, request::Handlers{}, nullptr,
                        std::make_shared<request::Operation>(), nullptr, std::move(target));
  // No endpoint is involved; a fresh request has no error of its own.
  r->Error = nullptr;
  auto resp = std::make_shared<transport::HTTPResponse>();
  resp->StatusCode = 200;
  resp->Body = std::make_shared<Unclosable>(std::move(payload));
  r->HTTPResponse = std::move(resp);
  Unmarshalers.Run(*r);
  return r->Error;
}

}  // namespace kez::protocol
