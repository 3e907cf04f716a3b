#include "kez-sdk/private/protocol/restxml/restxml.h"

#include "kez-sdk/private/protocol/query/query.h"
#include "kez-sdk/private/protocol/rest/rest.h"
#include "kez-sdk/private/protocol/xml/xmlutil/xmlutil.h"

namespace kez::protocol::restxml {

namespace sh = shape;

namespace {

bool XMLBody(const std::string& payload_type) { return payload_type.empty() || payload_type == "structure"; }

}  // namespace

void Build(request::Request& r) {
  rest::Build(r);
  auto* in = dynamic_cast<const sh::Record*>(r.Params.get());
  if (!in || !XMLBody(rest::PayloadType(in))) return;
  std::string body;
  if (auto st = xmlutil::BuildXML(*in, body); !st) {
    r.Error = kezerr::NewRequestFailure(
        kezerr::New("SerializationError", "failed to encode rest XML request", kezerr::Plain(st.error().What())), 0,
        r.RequestID);
    return;
  }
  r.SetReaderBody(std::make_shared<platform::BytesReader>(std::move(body)));
}

void Unmarshal(request::Request& r) {
  auto* out = dynamic_cast<sh::Record*>(r.Data.get());
  if (!out || !r.HTTPResponse) return;
  if (!XMLBody(rest::PayloadType(out))) return rest::Unmarshal(r);
  auto st = xmlutil::UnmarshalXML(*out, *r.HTTPResponse->Body, "");
  if (auto* c = platform::AsCloser(r.HTTPResponse->Body.get())) c->Close();
  if (!st) {
    r.Error = kezerr::NewRequestFailure(
        kezerr::New("SerializationError", "failed to decode REST XML response", kezerr::Plain(st.error().What())),
        r.HTTPResponse->StatusCode, r.RequestID);
  }
}

void UnmarshalMeta(request::Request& r) { rest::UnmarshalMeta(r); }

void UnmarshalError(request::Request& r) { query::UnmarshalError(r); }

const request::NamedHandler& BuildHandler() {
  static const request::NamedHandler h{"kezsdk.restxml.Build", Build};
  return h;
}
const request::NamedHandler& UnmarshalHandler() {
  static const request::NamedHandler h{"kezsdk.restxml.Unmarshal", Unmarshal};
  return h;
}
const request::NamedHandler& UnmarshalMetaHandler() {
  static const request::NamedHandler h{"kezsdk.restxml.UnmarshalMeta", UnmarshalMeta};
  return h;
}
const request::NamedHandler& UnmarshalErrorHandler() {
  static const request::NamedHandler h{"kezsdk.restxml.UnmarshalError", UnmarshalError};
  return h;
}

}  // namespace kez::protocol::restxml
