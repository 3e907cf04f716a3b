#include "kez-sdk/private/protocol/kuvoquery/kuvoquery.h"

#include "kez-sdk/private/protocol/query/query.h"

namespace kez::protocol::kuvoquery {

namespace {

// <Response><Errors><Error><Code/><Message/></Error>...</Errors><RequestID/></Response>;
// the last Error's texts count.
struct ErrorResponse final : xmlutil::ErrorDocument {
  std::string Code, Message, RequestID;

  base::Result<bool> Root(const xmlutil::StartTag& root) override {
    if (root.Name.Local == "Response") return true;
    return base::Fail("unexpected error document " + root.String() + ", want <Response>");
  }
  std::string* Field(std::span<const std::string_view> path) override {
    if (path.size() == 3 && path[0] == "Errors" && path[1] == "Error") {
      if (path[2] == "Code") return &Code;
      if (path[2] == "Message") return &Message;
    }
    if (path.size() == 1 && path[0] == "RequestID") return &RequestID;
    return nullptr;
  }
};

}  // namespace

void Build(request::Request& r) { query::detail::BuildForm(r, true, "failed encoding Kuvo Query request"); }

void Unmarshal(request::Request& r) { query::detail::UnmarshalBody(r, "", "failed decoding Kuvo Query response"); }

void UnmarshalMeta(request::Request& r) {
  if (!r.HTTPResponse) return;
  r.RequestID = r.HTTPResponse->Headers.Get("X-Vupn-Requestid");
  if (r.RequestID.empty()) r.RequestID = r.HTTPResponse->Headers.Get("X-Vup-Request-Id");
}

void UnmarshalError(request::Request& r) {
  if (!r.HTTPResponse) return;
  ErrorResponse doc;
  if (query::detail::ReadErrorDocument(r, doc)) query::detail::SetServiceError(r, doc.Code, doc.Message, doc.RequestID);
}

const request::NamedHandler& BuildHandler() {
  static const request::NamedHandler h{"kezsdk.kuvoquery.Build", Build};
  return h;
}
const request::NamedHandler& UnmarshalHandler() {
  static const request::NamedHandler h{"kezsdk.kuvoquery.Unmarshal", Unmarshal};
  return h;
}
const request::NamedHandler& UnmarshalMetaHandler() {
  static const request::NamedHandler h{"kezsdk.kuvoquery.UnmarshalMeta", UnmarshalMeta};
  return h;
}
const request::NamedHandler& UnmarshalErrorHandler() {
  static const request::NamedHandler h{"kezsdk.kuvoquery.UnmarshalError", UnmarshalError};
  return h;
}

}  // namespace kez::protocol::kuvoquery
