#include "kez-sdk/private/protocol/query/query.h"

#include "base/strings/strings.h"
#include "kez-sdk/private/protocol/query/queryutil/queryutil.h"
#include "kez-sdk/private/protocol/shape/descriptor.h"

namespace kez::protocol::query {

namespace sh = shape;

namespace {

// <ErrorResponse><Error><Code/><Message/></Error><RequestId/></ErrorResponse>,
// or a bare <ServiceUnavailableException/>.
struct ErrorResponse final : xmlutil::ErrorDocument {
  std::string Code, Message, RequestID;

  base::Result<bool> Root(const xmlutil::StartTag& root) override {
    if (root.Name.Local == "ErrorResponse") return true;
    if (root.Name.Local == "ServiceUnavailableException") {
      Code = "ServiceUnavailableException";
      Message = "service is unavailable";
      return false;
    }
    return base::Fail("unknown error response tag, " + root.String());
  }
  std::string* Field(std::span<const std::string_view> path) override {
    if (path.size() == 2 && path[0] == "Error" && path[1] == "Code") return &Code;
    if (path.size() == 2 && path[0] == "Error" && path[1] == "Message") return &Message;
    if (path.size() == 1 && path[0] == "RequestId") return &RequestID;
    return nullptr;
  }
};

void CloseBody(request::Request& r) {
  if (auto* c = platform::AsCloser(r.HTTPResponse->Body.get())) c->Close();
}

}  // namespace

namespace detail {

void BuildForm(request::Request& r, bool is_kuvo, const char* failed) {
  queryutil::Form form;
  form["Action"] = {r.Operation->Name};
  form["Version"] = {r.ClientInfo.APIVersion};
  if (auto* in = dynamic_cast<const sh::Record*>(r.Params.get())) {
    if (auto st = queryutil::Parse(form, *in, is_kuvo); !st) {
      r.Error = kezerr::New("SerializationError", failed, kezerr::Plain(st.error().What()));
      return;
    }
  }
  std::string body = queryutil::Encode(form);
  if (r.IsPresigned()) {
    r.HTTPRequest->Method = "GET";
    r.HTTPRequest->Url.RawQuery = std::move(body);
    return;
  }
  r.HTTPRequest->Method = "POST";
  r.HTTPRequest->Headers.Set("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
  r.SetBufferBody(std::move(body));
}

void UnmarshalBody(request::Request& r, std::string_view wrapper, const char* failed) {
  if (!r.HTTPResponse) return;
  if (auto* out = dynamic_cast<sh::Record*>(r.Data.get())) {
    if (auto st = xmlutil::UnmarshalXML(*out, *r.HTTPResponse->Body, wrapper); !st) {
      r.Error = kezerr::NewRequestFailure(kezerr::New("SerializationError", failed, kezerr::Plain(st.error().What())),
                                          r.HTTPResponse->StatusCode, r.RequestID);
    }
  }
  CloseBody(r);
}

bool ReadErrorDocument(request::Request& r, xmlutil::ErrorDocument& doc) {
  kezerr::Err failure = xmlutil::UnmarshalXMLError(doc, *r.HTTPResponse->Body);
  CloseBody(r);
  if (!failure) return true;
  r.Error = kezerr::NewRequestFailure(kezerr::New("SerializationError", "failed to unmarshal error message", failure),
                                      r.HTTPResponse->StatusCode, r.RequestID);
  return false;
}

void SetServiceError(request::Request& r, std::string_view code, std::string_view message, std::string request_id) {
  r.Error = kezerr::NewRequestFailure(kezerr::New(std::string(base::strings::TrimSpace(code)),
                                                  std::string(base::strings::TrimSpace(message)), nullptr),
                                      r.HTTPResponse->StatusCode, std::move(request_id));
}

}  // namespace detail

void Build(request::Request& r) { detail::BuildForm(r, false, "failed encoding Query request"); }

void Unmarshal(request::Request& r) {
  detail::UnmarshalBody(r, r.Operation->Name + "Result", "failed decoding Query response");
}

void UnmarshalMeta(request::Request& r) {
  if (r.HTTPResponse) r.RequestID = r.HTTPResponse->Headers.Get("X-Vupn-Requestid");
}

void UnmarshalError(request::Request& r) {
  if (!r.HTTPResponse) return;
  ErrorResponse doc;
  if (!detail::ReadErrorDocument(r, doc)) return;
  detail::SetServiceError(r, doc.Code, doc.Message, doc.RequestID.empty() ? r.RequestID : doc.RequestID);
}

const request::NamedHandler& BuildHandler() {
  static const request::NamedHandler h{"kezsdk.query.Build", Build};
  return h;
}
const request::NamedHandler& UnmarshalHandler() {
  static const request::NamedHandler h{"kezsdk.query.Unmarshal", Unmarshal};
  return h;
}
const request::NamedHandler& UnmarshalMetaHandler() {
  static const request::NamedHandler h{"kezsdk.query.UnmarshalMeta", UnmarshalMeta};
  return h;
}
const request::NamedHandler& UnmarshalErrorHandler() {
  static const request::NamedHandler h{"kezsdk.query.UnmarshalError", UnmarshalError};
  return h;
}

}  // namespace kez::protocol::query
