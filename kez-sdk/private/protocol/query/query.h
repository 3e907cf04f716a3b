// The query protocol: the operation's input posted as a form of flat
// parameters with its action and API version, responses read as XML from
// inside the "<Operation>Result" element, errors from an "ErrorResponse"
// document (a step the REST-XML protocol shares). Handlers are package
// constants and run on the request's thread.
#pragma once

#include "kez-sdk/kez/request/request.h"
#include "kez-sdk/private/protocol/xml/xmlutil/xmlutil.h"

namespace kez::protocol::query {

void Build(request::Request& r);
void Unmarshal(request::Request& r);
void UnmarshalMeta(request::Request& r);
void UnmarshalError(request::Request& r);

const request::NamedHandler& BuildHandler();          // "kezsdk.query.Build"
const request::NamedHandler& UnmarshalHandler();      // "kezsdk.query.Unmarshal"
const request::NamedHandler& UnmarshalMetaHandler();  // "kezsdk.query.UnmarshalMeta"
const request::NamedHandler& UnmarshalErrorHandler(); // "kezsdk.query.UnmarshalError"

namespace detail {

// The form body or presigned query of a query-style request; `failed` is the
// message of the coded error when the input cannot be flattened.
void BuildForm(request::Request& r, bool is_kuvo, const char* failed);
// Fills the output from the XML body; `failed` is the message of the
// request failure when it cannot be read. The body is closed.
void UnmarshalBody(request::Request& r, std::string_view wrapper, const char* failed);
// Reads the error body into the document and closes it; false, with the
// request's error set, when the body cannot be read.
bool ReadErrorDocument(request::Request& r, xmlutil::ErrorDocument& doc);
// The request failure of a service error: code and message trimmed.
void SetServiceError(request::Request& r, std::string_view code, std::string_view message, std::string request_id);

}  // namespace detail

}  // namespace kez::protocol::query
